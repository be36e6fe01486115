#pragma once

#include "platform/Dialogs.h"

// The scripted dialogs with one answer done otherwise: a test derives from
// this, overrides the call it changes, and every other call reaches the
// script as before. Notices keep the base's road (a message), as a test that
// counts messages expects.
class ForwardingDialogs : public Dialogs {
public:
    explicit ForwardingDialogs(ScriptedDialogs& inner) : inner_(inner) {}

    MsgResult message(const QString& title, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
        return inner_.message(title, text, buttons, icon);
    }
    std::optional<QString> openFile(const FileDialogSpec& s) override { return inner_.openFile(s); }
    std::optional<QString> saveFile(const FileDialogSpec& s) override { return inner_.saveFile(s); }
    std::optional<QString> inputText(const QString& t, const QString& p, const QString& i) override
    {
        return inner_.inputText(t, p, i);
    }
    std::optional<QColor> chooseColor(const QColor& c) override { return inner_.chooseColor(c); }
    bool choosePrinter(PrinterOffer& o) override { return inner_.choosePrinter(o); }
    bool waitOrEnd(const QString& t, const std::function<QString()>& text, const std::function<bool()>& over, int ms,
                   const QString& end) override
    {
        return inner_.waitOrEnd(t, text, over, ms, end);
    }

protected:
    ScriptedDialogs& inner_;
};
