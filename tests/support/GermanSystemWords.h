#pragma once
// The C library's messages in German, as a German desktop has them, for as
// long as the object lives: LANGUAGE=de with LC_MESSAGES "C.UTF-8" (which,
// unlike "C", follows LANGUAGE), and the library's own message domain bound
// to a catalog written here, so no installed translation or generated locale
// is needed. active() tells whether the library took it (glibc does).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <libintl.h>
#include <string>
#include <utility>
#include <vector>

class GermanSystemWords {
public:
    GermanSystemWords()
    {
        // Sorted by the English text: the library looks them up by bisection.
        const std::vector<std::pair<std::string, std::string>> words = {
            {"", "Content-Type: text/plain; charset=UTF-8\n"},
            {"Is a directory", "Ist ein Verzeichnis"},
            {"No such file or directory", "Datei oder Verzeichnis nicht gefunden"},
            {"Permission denied", "Keine Berechtigung"},
            {"Read-only file system", "Das Dateisystem ist nur lesbar"},
        };
        const QString folder = dir_.path() + QStringLiteral("/de/LC_MESSAGES");
        QDir().mkpath(folder);
        QFile mo(folder + QStringLiteral("/libc.mo"));
        if (!mo.open(QIODevice::WriteOnly) || mo.write(Catalog(words)) < 0)
            return;
        mo.close();
        language_ = qgetenv("LANGUAGE");
        hadLanguage_ = qEnvironmentVariableIsSet("LANGUAGE");
        messages_ = std::setlocale(LC_MESSAGES, nullptr);
        domainDir_ = bindtextdomain("libc", nullptr);
        qputenv("LANGUAGE", "de");
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        bindtextdomain("libc", QFile::encodeName(dir_.path()).constData());
        bound_ = true;
    }
    ~GermanSystemWords()
    {
        if (!bound_)
            return;
        bindtextdomain("libc", domainDir_.c_str());
        if (hadLanguage_)
            qputenv("LANGUAGE", language_);
        else
            qunsetenv("LANGUAGE");
        std::setlocale(LC_MESSAGES, messages_.c_str());
    }
    GermanSystemWords(const GermanSystemWords&) = delete;
    GermanSystemWords& operator=(const GermanSystemWords&) = delete;

    bool active() const
    {
        return bound_ && std::strcmp(std::strerror(ENOENT), "Datei oder Verzeichnis nicht gefunden") == 0;
    }

private:
    // A message catalog (.mo) without a hash table.
    static QByteArray Catalog(const std::vector<std::pair<std::string, std::string>>& words)
    {
        const uint32_t n = uint32_t(words.size());
        const uint32_t originals = 28, translations = originals + 8 * n;
        uint32_t at = translations + 8 * n;
        std::vector<uint32_t> head = {0x950412de, 0, n, originals, translations, 0, at};
        std::vector<uint32_t> table;
        std::string strings;
        for (int side = 0; side < 2; ++side)
            for (const auto& w : words) {
                const std::string& s = side == 0 ? w.first : w.second;
                table.push_back(uint32_t(s.size()));
                table.push_back(at + uint32_t(strings.size()));
                strings += s;
                strings += '\0';
            }
        QByteArray out;
        for (uint32_t v : head)
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        for (uint32_t v : table)
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        out.append(strings.data(), int(strings.size()));
        return out;
    }

    QTemporaryDir dir_;
    bool bound_ = false;
    bool hadLanguage_ = false;
    QByteArray language_;
    std::string messages_;
    std::string domainDir_;
};
