#pragma once
// The user's own printer settings beside the print system, as every CUPS
// program reads them: LPDEST or PRINTER, then the "Default" line of the
// user's and the system's lpoptions, name the default printer, which may be
// an instance ("Letter/x"): a queue with options of its own. Read on the
// print thread from files whose places the window's thread named, so that
// no thread reads the environment another may change.
#include <QByteArray>
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace printsystem {

using Options = std::vector<std::pair<QByteArray, QByteArray>>;

// Where the settings are, as the environment says when a question is asked.
struct OptionPlaces {
    QString named;   // LPDEST, else PRINTER (not "lp"): a default that outranks the files
    QString user;    // ~/.cups/lpoptions
    QString system;  // the print system's own folder's lpoptions
};
OptionPlaces CurrentOptionPlaces();

struct LocalOptions {
    QString defaultDest;                // "name" or "name/instance"; empty: none named here
    std::map<QString, Options> dests;  // by destination, its name in lower case
};
// The files as they are now: the user's lines replace the system's.
LocalOptions ReadLocalOptions(const OptionPlaces& places);

// The queue of a destination: "Letter/x" is queue "Letter".
QString QueueOf(const QString& dest);
// The options of a destination: its queue's, then its instance's over them.
Options OptionsOf(const LocalOptions& local, const QString& dest);
// The paper an option list names ("media", else "PageSize"); empty: none.
QString PaperNamed(const Options& options);

}  // namespace printsystem
