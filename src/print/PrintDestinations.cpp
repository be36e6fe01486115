/*
 * Reads the CUPS lpoptions files into option lists for each destination and a default destination.
 * CurrentOptionPlaces takes the file paths and any named default from the environment.
 * ReadLocalOptions reads the system file, then the user's, into one LocalOptions, so the user's
 * lines replace the system's, and a named default outranks both. OptionsOf then lays a
 * destination's instance options over its queue's, and PaperNamed picks the paper from the result.
 */
#include "PrintDestinations.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cups/cups.h>

namespace printsystem {
namespace {

// A name or value as a print system takes it: printable, of a sane length.
bool Printable(const QByteArray& s, int most)
{
    // Empty text, or text longer than `most` bytes, is refused; then control bytes below 0x20 and
    // DEL are refused, while bytes from 0x80 up pass, so UTF-8 names stay.
    if (s.isEmpty() || s.size() > most)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return uchar(c) >= 0x20 && c != 0x7f; });
}

// A destination's name: a queue's name (which holds no blank, "/" or "#"),
// with an instance after one "/".
bool DestName(const QByteArray& name)
{
    const QList<QByteArray> parts = name.split('/');
    // "a/b/c" gives three parts and is refused; "a/" gives an empty second part, which Printable
    // refuses, as it does the single empty part of "".
    if (parts.size() > 2)
        return false;
    for (const QByteArray& p : parts)
        if (!Printable(p, 127) || p.contains(' ') || p.contains('\t') || p.contains('#'))
            return false;
    return true;
}

void Put(Options& options, const QByteArray& name, const QByteArray& value)
{
    // An option already present keeps its place and takes the new value; names are compared
    // case-sensitively.
    for (auto& [n, v] : options)
        if (n == name) {
            v = value;
            return;
        }
    options.emplace_back(name, value);
}

void ReadFile(const QString& path, LocalOptions* out)
{
    if (path.isEmpty())
        return;
    QFile f(path);
    // A settings file is small; anything else at that name is not read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        // `blank` is the index of the first space or tab, or the line's length, so a bare "Dest"
        // line leaves an empty name and is skipped.
        const int blank = int(std::find_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }) -
                              line.begin());
        const QByteArray keyword = line.left(blank).toLower();
        if (keyword != "dest" && keyword != "default")
            continue;
        QByteArray rest = line.mid(blank).trimmed();
        const int end = int(std::find_if(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t'; }) -
                            rest.begin());
        const QByteArray name = rest.left(end);
        if (!DestName(name))
            continue;
        const QString dest = QString::fromUtf8(name);
        // The key is lower case, so "Letter" and "letter" lines fill one entry; a line with no
        // usable options still makes one.
        Options& options = out->dests[dest.toLower()];
        const QByteArray text = rest.mid(end).trimmed();
        cups_option_t* parsed = nullptr;
        const int n = text.isEmpty() ? 0 : cupsParseOptions(text.constData(), 0, &parsed);
        for (int i = 0; i < n; ++i) {
            const QByteArray option(parsed[i].name);
            const QByteArray value(parsed[i].value);
            // Options whose names hold a blank, or whose values cannot be printed, are dropped one
            // by one; the line's other options are kept.
            if (Printable(option, 64) && !option.contains(' ') && (value.isEmpty() || Printable(value, 1024)))
                Put(options, option, value);
        }
        cupsFreeOptions(n, parsed);
        // A later Default line replaces an earlier one, so the user's file wins over the system's.
        if (keyword == "default")
            out->defaultDest = dest;
    }
}

}  // namespace

OptionPlaces CurrentOptionPlaces()
{
    OptionPlaces p;
    QByteArray named = qgetenv("LPDEST");
    if (named.isEmpty()) {
        named = qgetenv("PRINTER");
        if (named == "lp")  // the old default of shells, not a choice
            named.clear();
    }
    // An empty or malformed name leaves `named` empty, and the files decide.
    if (DestName(named))
        p.named = QString::fromUtf8(named);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        p.user = QDir(home).filePath(QStringLiteral(".cups/lpoptions"));
    const QString root = qEnvironmentVariable("CUPS_SERVERROOT", QStringLiteral("/etc/cups"));
    p.system = QDir(root).filePath(QStringLiteral("lpoptions"));
    return p;
}

LocalOptions ReadLocalOptions(const OptionPlaces& places)
{
    LocalOptions out;
    ReadFile(places.system, &out);
    ReadFile(places.user, &out);
    if (!places.named.isEmpty())
        out.defaultDest = places.named;
    return out;
}

QString QueueOf(const QString& dest)
{
    return dest.section(QLatin1Char('/'), 0, 0);
}

Options OptionsOf(const LocalOptions& local, const QString& dest)
{
    Options options;
    // For "Letter/x", the options of "letter" go in first, then those of "letter/x" over them; for
    // a plain "Letter" the loop stops after one pass.
    for (const QString& name : {QueueOf(dest), dest}) {
        const auto it = local.dests.find(name.toLower());
        if (it != local.dests.end())
            for (const auto& [option, value] : it->second)
                Put(options, option, value);
        if (name == dest)
            break;
    }
    return options;
}

QString PaperNamed(const Options& options)
{
    // "media" is taken before "PageSize" whatever their order; "media=A4,tray1" gives "A4".
    for (const char* name : {"media", "PageSize"})
        for (const auto& [option, value] : options)
            if (option.compare(name, Qt::CaseInsensitive) == 0 && !value.isEmpty())
                return QString::fromUtf8(value.split(',').first());
    return QString();
}

}  // namespace printsystem
