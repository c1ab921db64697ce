"""A service's start-up as systemd runs it, read from its unit file and drop-ins: the
commands of ExecStartPre= and ExecStart= with their variables expanded, and the user,
group, umask, working and state directories and environment they run with. Covers what
simple services use; sandboxing options are systemd's own and are not reproduced.
"""
import os
import pwd
import re
import shlex
import subprocess
from pathlib import Path

# Where units and their drop-ins are looked up, the first the strongest.
UNIT_DIRS = ("etc/systemd/system", "run/systemd/system", "lib/systemd/system",
             "usr/lib/systemd/system")
LIST_SETTINGS = {"ExecStartPre", "ExecStart", "Environment"}
DEFAULT_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


class UnitError(Exception):
    pass


def read_sections(text):
    """{section: [(key, value)]} of a unit file; continued lines are joined."""
    sections, section, pending = {}, None, ""
    for raw in text.splitlines():
        line = raw.strip()
        if not pending and (not line or line[0] in "#;"):
            continue
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        line, pending = pending + line, ""
        if line.startswith("[") and line.endswith("]"):
            section = sections.setdefault(line[1:-1], [])
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            section.append((key.strip(), value.strip()))
    return sections


def expand(word, environment):
    """The arguments one word of a command line becomes: "$NAME" alone splits the value at
    whitespace (no argument when it is empty), "${NAME}" inside a word stays one argument."""
    alone = re.fullmatch(r"\$([A-Za-z_][A-Za-z0-9_]*)", word)
    if alone:
        return environment.get(alone.group(1), "").split()
    return [re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}",
                   lambda m: environment.get(m.group(1), ""), word).replace("$$", "$")]


class ServiceUnit:
    def __init__(self, path, dropins=()):
        """The unit at `path` with the drop-ins `dropins`, applied in the order given."""
        self.path = Path(path)
        self.dropins = [Path(d) for d in dropins]
        self.settings = {}
        for source in [self.path] + self.dropins:
            for key, value in read_sections(source.read_text()).get("Service", []):
                if key not in LIST_SETTINGS:
                    self.settings[key] = value
                elif value:
                    self.settings.setdefault(key, []).append(value)
                else:  # an empty assignment resets the list
                    self.settings[key] = []

    @classmethod
    def installed(cls, name, root="/"):
        """The unit `name` as systemd finds it below `root`, with its drop-ins."""
        root = Path(root)
        found = [root / d / name for d in UNIT_DIRS if (root / d / name).is_file()]
        if not found:
            raise UnitError(f"{name} is not installed")
        # A drop-in of one name in a stronger folder hides the weaker one of that name.
        dropins = {}
        for d in reversed(UNIT_DIRS):
            for conf in (root / d / f"{name}.d").glob("*.conf"):
                dropins[conf.name] = conf
        return cls(found[0], [dropins[n] for n in sorted(dropins)])

    def value(self, key, default=None):
        return self.settings.get(key, default)

    def environment(self):
        """What systemd passes to the service's commands, but the account's variables."""
        env = {"PATH": DEFAULT_PATH}
        if self.value("StateDirectory"):
            env["STATE_DIRECTORY"] = self.state_directory()
        for assignment in self.value("Environment", []):
            for pair in shlex.split(assignment):
                key, _, value = pair.partition("=")
                env[key] = value
        return env

    def state_directory(self):
        return "/var/lib/" + self.value("StateDirectory")

    def commands(self, key):
        """The argument lists of ExecStartPre= or ExecStart=, expanded as systemd does."""
        env = self.environment()
        commands = []
        for line in self.value(key, []):
            if line[0] in "-@:+!":
                raise UnitError(f"{key}={line}: command prefixes are not reproduced")
            commands.append([arg for word in shlex.split(line) for arg in expand(word, env)])
        return commands

    def prepare_state_directory(self):
        """StateDirectory= made as systemd makes it: owned by the service, with its mode."""
        if not self.value("StateDirectory"):
            return
        account = pwd.getpwnam(self.value("User", "root"))
        path = self.state_directory()
        os.makedirs(path, exist_ok=True)
        os.chmod(path, int(self.value("StateDirectoryMode", "0755"), 8))
        os.chown(path, account.pw_uid, account.pw_gid)

    def popen(self, argv, **kwargs):
        """Starts one command as the service: its user and groups, umask, working directory
        and environment, in a session of its own."""
        user = self.value("User", "root")
        account = pwd.getpwnam(user)
        env = dict(self.environment(), HOME=account.pw_dir, USER=user, LOGNAME=user,
                   SHELL=account.pw_shell)
        return subprocess.Popen(
            argv, user=account.pw_uid, group=self.value("Group", account.pw_gid),
            extra_groups=os.getgrouplist(user, account.pw_gid),
            umask=int(self.value("UMask", "0022"), 8),
            cwd=self.value("WorkingDirectory", "/"), env=env,
            start_new_session=True, **kwargs)
