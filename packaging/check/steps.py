"""Steps of the install check: each prints one "PASS name[: detail]" or "FAIL name: why"
line, which check-install counts."""
import time


class StepFailed(Exception):
    pass


def report(name, action):
    """Runs action() as the step `name`; true when it passed. A failure is the step's
    result, reported, not the end of the check."""
    try:
        detail = action()
    except Exception as failure:
        print(f"FAIL {name}: {failure}", flush=True)
        return False
    print(f"PASS {name}" + (f": {detail}" if detail else ""), flush=True)
    return True


def wait_for(what, probe, timeout, interval=0.5):
    """probe()'s first true value within `timeout` seconds; StepFailed naming `what` else."""
    deadline = time.monotonic() + timeout
    while not (value := probe()):
        if time.monotonic() > deadline:
            raise StepFailed(f"{what}: not within {timeout:.0f} s")
        time.sleep(interval)
    return value
