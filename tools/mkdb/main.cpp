// mkdb SCRIPT OUTPUT: runs the statements of an SQL script (separated by ";"
// at the end of a line) into a new SQLite file, in one transaction.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

// Exits with 2 on wrong usage, 1 on a read, open or statement failure, and 0 on success.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkdb SCRIPT OUTPUT\n");
        return 2;
    }
    QFile script(args[1]);
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "mkdb: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QString text = QString::fromUtf8(script.readAll());
    // Any existing output is removed first, so the statements run into a new file.
    QFile::remove(args[2]);
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkdb"));
        db.setDatabaseName(args[2]);
        if (!db.open()) {
            std::fprintf(stderr, "mkdb: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        db.transaction();
        QString statement;
        // Blank lines and lines starting with "--" are skipped. Other lines are gathered until a
        // trimmed line ends in ";". A ";" in mid-line does not split, and "x; -- note" does not
        // end a statement. Trailing text with no closing ";" never runs.
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (t.startsWith(QLatin1String("--")) || t.isEmpty())
                continue;
            statement += line + QLatin1Char('\n');
            if (t.endsWith(QLatin1Char(';'))) {
                QSqlQuery q(db);
                if (!q.exec(statement)) {
                    std::fprintf(stderr, "mkdb: %s\n%s\n", qPrintable(q.lastError().text()),
                                 qPrintable(statement));
                    rc = 1;
                    break;
                }
                statement.clear();
            }
        }
        // Rolling back on the first failed statement leaves nothing partial, and the file itself
        // is then removed below.
        if (rc == 0)
            db.commit();
        else
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkdb"));
    if (rc != 0)
        QFile::remove(args[2]);
    return rc;
}
