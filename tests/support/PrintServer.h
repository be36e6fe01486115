#pragma once
// A private print server (CUPS) for one test, as the simulator stands in for
// the analyzer: its own configuration folder, spool and socket, queues the
// test adds, refuses and removes. CUPS_SERVER points the program at it.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>
#include <QThread>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

class PrintServer {
public:
    struct Job {
        int id = 0;
        QString queue;
        QString title;
    };

    PrintServer() : dir_(QDir::tempPath() + QStringLiteral("/rk720n-cups-XXXXXX")) {}
    ~PrintServer()
    {
        stop();
        if (!socket_.isEmpty()) {
            qunsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        }
    }

    // Starts the server; false with the reason when this machine cannot run one.
    bool start(QString* error)
    {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty() || tool(QStringLiteral("lpadmin")).isEmpty()) {
            *error = QStringLiteral("cupsd or lpadmin is not installed (scripts/setup.sh tests installs them)");
            return false;
        }
        if (!dir_.isValid()) {
            *error = dir_.errorString();
            return false;
        }
        for (const char* d : {"root/ppd", "spool/tmp", "cache", "state", "log"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        socket_ = dir_.filePath(QStringLiteral("cups.sock"));
        QByteArray files = "ServerRoot " + path("root") + "\nRequestRoot " + path("spool") + "\nCacheDir " +
                           path("cache") + "\nStateDir " + path("state") + "\nTempDir " + path("spool/tmp") +
                           "\nErrorLog " + path("log/error_log") + "\nAccessLog " + path("log/access_log") +
                           "\nPageLog " + path("log/page_log") + "\nSandboxing Relaxed\n";
        if (geteuid() != 0) {
            // Not root: the server runs as this user.
            if (const passwd* pw = getpwuid(geteuid()))
                files += QByteArray("User ") + pw->pw_name + "\n";
            if (const group* gr = getgrgid(getegid()))
                files += QByteArray("Group ") + gr->gr_name + "\nSystemGroup " + gr->gr_name + "\n";
        }
        const QByteArray conf = "Listen " + QFile::encodeName(socket_) +
                                "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                                "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
        if (!write(QStringLiteral("root/cups-files.conf"), files) || !write(QStringLiteral("root/cupsd.conf"), conf) ||
            !write(QStringLiteral("paper.ppd"), Ppd())) {
            *error = QStringLiteral("cannot write the server's configuration");
            return false;
        }
        server_.setProgram(cupsd);
        server_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                              dir_.filePath(QStringLiteral("root/cupsd.conf")), QStringLiteral("-s"),
                              dir_.filePath(QStringLiteral("root/cups-files.conf"))});
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test that dies leaves no scheduler behind holding its output open.
        // A session of its own: left in the test's process group, a stalled
        // (stopped) scheduler gets SIGHUP and SIGCONT from the kernel when
        // that group loses its last parent outside it (the shell or runner
        // that started the suite ends first), and a SIGHUP makes it reload:
        // it closes its socket, which resets every waiting connection, and
        // removes the socket file until it listens again.
        server_.setChildProcessModifier([] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        server_.start();
        if (!server_.waitForStarted(5000)) {
            *error = QStringLiteral("cupsd did not start: ") + server_.errorString();
            return false;
        }
        qputenv("CUPS_SERVER", QFile::encodeName(socket_));
        cupsSetServer(nullptr);  // this process asks the new server from now on
        QElapsedTimer t;
        t.start();
        while (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")}) ||
               !lastOutput_.startsWith("scheduler is running")) {
            if (t.elapsed() > 10000 || server_.state() != QProcess::Running) {
                *error = QStringLiteral("cupsd does not answer: ") + log();
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }

    // The scheduler stops where it is (SIGSTOP): it still takes connections,
    // as a listening socket does, but answers nothing until resumed.
    bool stall() { return signal(SIGSTOP); }
    bool resume() { return signal(SIGCONT); }

    // Ends the scheduler as the system ends it (it removes its socket). It
    // looks for a SIGTERM only between two waits for its clients (11 s long
    // while it holds a job, longer when idle): one that comes just before it
    // begins to wait is taken only when that wait ends, so it is told again
    // until it ends. One that has not ended 5 s later is killed: the jobs it
    // confirmed and has not written down yet (it writes them within 30 s)
    // are lost with it.
    void stop()
    {
        resume();
        if (server_.state() != QProcess::NotRunning) {
            QElapsedTimer told;
            told.start();
            do
                server_.terminate();
            while (!server_.waitForFinished(250) && told.elapsed() < 5000);
            if (server_.state() != QProcess::NotRunning) {
                QString masks;
                for (const QString& line : proc("status").split(u'\n'))
                    if (line.startsWith(QLatin1String("Sig")) || line.startsWith(QLatin1String("ShdPnd")))
                        masks += line.simplified() + u' ';
                kills_ << QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(", waiting in ") +
                              proc("wchan") + QStringLiteral(", system call ") + proc("syscall").simplified() +
                              QStringLiteral(", ") + masks;
                server_.kill();
            }
            server_.waitForFinished(2000);
        }
    }
    // Each time stop() killed the scheduler: when, and where it was held up.
    const QStringList& kills() const { return kills_; }

    QString socket() const { return socket_; }
    QString folder() const { return dir_.path(); }
    qint64 pid() const { return server_.processId(); }

    // A queue with 12 pt margins that takes jobs and holds them (stopped), so
    // each job the program handed over can be looked at.
    bool addQueue(const QString& name)
    {
        return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                               QStringLiteral("file:///dev/null"), QStringLiteral("-P"),
                                               dir_.filePath(QStringLiteral("paper.ppd")), QStringLiteral("-E")}) &&
               run(QStringLiteral("cupsdisable"), {name});
    }
    // A queue whose paper is Letter when a job asks for none.
    bool addLetterQueue(const QString& name)
    {
        return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                               QStringLiteral("file:///dev/null"), QStringLiteral("-P"),
                                               dir_.filePath(QStringLiteral("paper.ppd")), QStringLiteral("-o"),
                                               QStringLiteral("PageSize=Letter"), QStringLiteral("-E")}) &&
               run(QStringLiteral("cupsdisable"), {name});
    }
    // The paper a queue takes when a job asks for none, changed by its name
    // alone (its measured size stays the one before).
    bool setDefaultPaper(const QString& name, const QString& media)
    {
        return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-o"),
                                               QStringLiteral("media-default=") + media});
    }
    bool refuse(const QString& name) { return run(QStringLiteral("cupsreject"), {name}); }
    bool accept(const QString& name) { return run(QStringLiteral("cupsaccept"), {name}); }
    bool remove(const QString& name) { return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }
    bool makeDefault(const QString& name) { return run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}); }

    // Every job the server holds or held, asked through the print system's own interface.
    std::vector<Job> jobs() const
    {
        std::vector<Job> out;
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i)
            out.push_back({jobs[i].id, QString::fromUtf8(jobs[i].dest), QString::fromUtf8(jobs[i].title)});
        cupsFreeJobs(n, jobs);
        return out;
    }
    // The document of a job as the server spooled it.
    QString document(int id) const
    {
        return dir_.filePath(QStringLiteral("spool/d%1-001").arg(id, 5, 10, QLatin1Char('0')));
    }

    QByteArray lastOutput() const { return lastOutput_; }
    QString log() const
    {
        QFile f(dir_.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }
    // For a failure message: whether the scheduler runs, is stopped or has
    // ended (and how), whether its socket and folder are still there, and
    // the end of its log, which says why it shut down.
    QString status() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        const QByteArray fields = pid() > 0 && stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        const char state = fields.mid(fields.lastIndexOf(')') + 2, 1).append('?').at(0);
        QString process = state == 'T' ? QStringLiteral("is stopped") : QStringLiteral("runs");
        if (server_.state() == QProcess::NotRunning)
            process = server_.exitStatus() == QProcess::CrashExit
                ? QStringLiteral("was ended by a signal")
                : QStringLiteral("ended with exit code %1").arg(server_.exitCode());
        else if (state == 'Z' || fields.isEmpty())
            process = QStringLiteral("has ended");
        const auto there = [](const QString& path) {
            return QFile::exists(path) ? QStringLiteral("there") : QStringLiteral("gone");
        };
        return QStringLiteral("\nThe scheduler (%1) %2; its socket is %3, its folder %4. Its log ends:\n%5")
            .arg(QString::number(pid()), process, there(socket_), there(dir_.path()), log());
    }

    // The paper a job asked for, by the print system's own interface.
    QString media(int id) const { return attribute(id, "media"); }
    // One attribute of a job, as the print system keeps it (a number as its
    // digits, a truth as "true" or "false"; empty: it has none).
    QString attribute(int id, const char* name) const
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
        QString value;
        if (a && (ippGetValueTag(a) == IPP_TAG_INTEGER || ippGetValueTag(a) == IPP_TAG_ENUM))
            value = QString::number(ippGetInteger(a, 0));
        else if (a && ippGetValueTag(a) == IPP_TAG_BOOLEAN)
            value = ippGetBoolean(a, 0) ? QStringLiteral("true") : QStringLiteral("false");
        else if (a)
            value = QString::fromUtf8(ippGetString(a, 0, nullptr));
        ippDelete(response);
        return value;
    }

private:
    QString proc(const char* what) const
    {
        QFile f(QStringLiteral("/proc/%1/").arg(pid()) + QLatin1String(what));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QStringLiteral("?");
    }
    bool signal(int sig)
    {
        return server_.state() == QProcess::Running && ::kill(pid_t(server_.processId()), sig) == 0;
    }
    QByteArray path(const char* sub) const { return QFile::encodeName(dir_.filePath(QString::fromLatin1(sub))); }
    bool write(const QString& name, const QByteArray& text) const
    {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    static QString tool(const QString& name)
    {
        return QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
    }
    bool run(const QString& name, const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket_);
        p.setProcessEnvironment(env);
        p.start(tool(name), args);
        const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        lastOutput_ = p.readAllStandardOutput() + p.readAllStandardError();
        return ok;
    }
    // A printer that takes PDF as it is, A4 and Letter, 12 pt margins all round.
    static QByteArray Ppd()
    {
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PAPER.PPD\"\n*Manufacturer: \"Test\"\n"
               "*Product: \"(Paper)\"\n*ModelName: \"Paper\"\n*ShortNickName: \"Paper\"\n*NickName: \"Paper\"\n"
               "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
               "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
               "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
               "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
               "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
               "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
               "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
               "*PageRegion Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"12 12 583 830\"\n"
               "*ImageableArea Letter/Letter: \"12 12 600 780\"\n*DefaultPaperDimension: A4\n"
               "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/Letter: \"612 792\"\n";
    }

    QTemporaryDir dir_;
    QString socket_;
    QProcess server_;
    mutable QByteArray lastOutput_;  // what the last tool said
    QStringList kills_;
};
