/*
 * Runs another program with fork and exec, and measures it from the parent. Arguments and
 * environment are first turned into null-terminated pointer arrays, and the output files are
 * opened, all before the fork. The child then only rewires its standard streams and executes,
 * while the parent waits with wait4(), which delivers the exit status and the resource usage
 * together.
 */
#include "bench/child_process.h"

#include <QByteArray>
#include <QProcessEnvironment>

#include <chrono>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Velmora::Bench {
namespace {

int openOutput(const QString &path)
{
    const QByteArray name = path.isEmpty() ? QByteArray("/dev/null") : path.toLocal8Bit();
    // Close-on-exec applies to this descriptor but not to the copies dup2() makes, so the program
    // starts with its standard streams and without these extra descriptors.
    return ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Keeps the bytes alive that the argv and envp pointers of execvpe() point into.
class CStrings {
public:
    void append(const QByteArray &text) { m_texts.push_back(text); }
    // The pointers lead into `m_texts`, so this object must outlive their use and nothing may be
    // appended in between. The closing null is how execvpe() finds the end of the list.
    std::vector<char *> pointers()
    {
        std::vector<char *> list;
        list.reserve(m_texts.size() + 1);
        for (QByteArray &text : m_texts) {
            list.push_back(text.data());
        }
        list.push_back(nullptr);
        return list;
    }

private:
    std::vector<QByteArray> m_texts;
};

} // namespace

ChildRun runChild(const QString &program, const QStringList &arguments, const QString &stdoutPath,
                  const QString &stderrPath, const QList<std::pair<QString, QString>> &environment)
{
    ChildRun run;
    // Everything the child needs is prepared before fork(): after it only exec-safe calls follow.
    CStrings argv;
    argv.append(program.toLocal8Bit());
    for (const QString &argument : arguments) {
        argv.append(argument.toLocal8Bit());
    }
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment) {
        processEnvironment.insert(name, value);
    }
    CStrings envp;
    for (const QString &entry : processEnvironment.toStringList()) {
        envp.append(entry.toLocal8Bit());
    }
    std::vector<char *> argvPointers = argv.pointers();
    std::vector<char *> envpPointers = envp.pointers();
    const int out = openOutput(stdoutPath);
    const int err = openOutput(stderrPath);
    // `started` stays false here and when fork() fails. A program that cannot be executed still
    // counts as started and shows up as exit code 127.
    if (out < 0 || err < 0) {
        return run;
    }

    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::execvpe(argvPointers.front(), argvPointers.data(), envpPointers.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (pid < 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    // A signal arriving in this process can interrupt the wait, which is then simply repeated.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto end = std::chrono::steady_clock::now();
    run.started = true;
    run.wallSeconds = std::chrono::duration<double>(end - begin).count();
    // A child killed by signal 9 gives 137, the convention shells use.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.userSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    run.systemSeconds = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    run.maxRssKiB = usage.ru_maxrss; // kibibytes on Linux
    return run;
}

} // namespace Velmora::Bench
