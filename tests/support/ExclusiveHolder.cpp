// Another program holding a database in an exclusive transaction, as its own
// process: opens the file, begins "BEGIN EXCLUSIVE", prints "held" and keeps
// the transaction until its input ends. Exits 0, or 1 when it could not.
// With a second argument ("writing") it is a writer in the middle of its
// transaction instead: the note of the Settings row changed to "not
// confirmed" and many rows added (in a definitions database: every test
// renamed "NOT CONFIRMED" and many known bands added), written into the file
// itself (a cache of one page spills every change), then "held", waiting to
// be killed or for its input to end, when it rolls back; each line "more"
// of its input adds as many rows again, which go into the file alone (its
// journal holds all it needs already), answered with "more". With "log" it holds
// the file open in write-ahead-log mode, the note changed to "in the log"
// and committed there, not yet written into the file itself.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    const bool writing = argc == 3 && qstrcmp(argv[2], "writing") == 0;
    const bool log = argc == 3 && qstrcmp(argv[2], "log") == 0;
    QCoreApplication app(argc, argv);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        QSqlQuery q(db);
        bool result = false;  // a measurement file, or else the definitions database
        const auto add = [&](int from) {
            bool ok = true;
            for (int i = from; ok && i < from + 2000; ++i)
                ok = q.exec(result ? QStringLiteral("insert into Measurement (Frequency) values (%1)").arg(2000 + i)
                                   : QStringLiteral("insert into knownsignals (signal) values ('not confirmed %1')")
                                         .arg(i));
            return ok;
        };
        if (writing) {
            bool ok = db.open();
            result =
                ok && q.exec(QStringLiteral("select 1 from sqlite_master where name = 'Measurement'")) && q.next();
            q.finish();
            ok = ok && q.exec(QStringLiteral("pragma cache_size=1")) && q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                 q.exec(result ? QStringLiteral("update Settings set note = 'not confirmed'")
                               : QStringLiteral("update test set Name = 'NOT CONFIRMED'")) &&
                 add(0);
            if (!ok) {
                std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text() + q.lastError().text()));
                return 1;
            }
        } else if (log) {
            if (!db.open() || !q.exec(QStringLiteral("pragma journal_mode=wal")) ||
                !q.exec(QStringLiteral("update Settings set note = 'in the log'"))) {
                std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text() + q.lastError().text()));
                return 1;
            }
        } else if (!db.open() || !q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text() + q.lastError().text()));
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        std::string line;
        char c = 0;
        int more = 0;
        while (::read(0, &c, 1) > 0) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (writing && line == "more") {
                if (!add(2000 * ++more)) {
                    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                    return 1;
                }
                std::printf("more\n");
                std::fflush(stdout);
            }
            line.clear();
        }
        q.exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return 0;
}
