/*
 * Builds a throwaway folder that imitates /proc, so a process scan can be pointed at root() while
 * a test adds and removes pids between scans; the folder is deleted with the object.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// A process list laid out like /proc: one folder per pid with `comm` and `cmdline`.
class FakeProcTree
{
public:
    QString root() const { return m_dir.path(); }

    void addProcess(int pid, const QString &comm, const QStringList &commandLine = {})
    {
        const QString folder = m_dir.filePath(QString::number(pid));
        QDir().mkpath(folder);
        write(folder + "/comm", comm.toUtf8() + '\n');
        QByteArray cmdline;
        // Each argument ends with a NUL as in /proc, so {"obs"} becomes four bytes; without
        // arguments the file stays empty, like a kernel thread's.
        for (const QString &argument : commandLine)
            cmdline += argument.toUtf8() + '\0';
        write(folder + "/cmdline", cmdline);
    }

    void removeProcess(int pid) { QDir(m_dir.filePath(QString::number(pid))).removeRecursively(); }

private:
    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    QTemporaryDir m_dir;
};
