#include "Names.h"

#include <QLineEdit>
#include <QValidator>

int CharacterCount(const QString& text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString LeftCharacters(const QString& text, int count)
{
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    return text.left(i);
}

bool NameTooLong(const QString& name)
{
    return CharacterCount(name.trimmed()) > MaxNameLength;
}

bool NameTakesAnotherCharacter(const QString& text)
{
    return CharacterCount(text.trimmed()) < MaxNameLength;
}

namespace {

// Cuts what was just inserted before the cursor down to what fits, which is
// what a maximum length does with a typed key or a paste.
class NameLengthValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        int excess = CharacterCount(input) - MaxNameLength;
        while (excess > 0) {
            if (pos <= 0) {
                input = LeftCharacters(input, MaxNameLength);
                pos = int(input.size());
                break;
            }
            const int width = pos >= 2 && input.at(pos - 1).isLowSurrogate() && input.at(pos - 2).isHighSurrogate() ? 2 : 1;
            input.remove(pos - width, width);
            pos -= width;
            --excess;
        }
        return Acceptable;
    }
};

}  // namespace

void LimitNameBox(QLineEdit* box)
{
    if (!box)
        return;
    box->setMaxLength(2 * MaxNameLength);  // what 80 characters can take in UTF-16
    box->setValidator(new NameLengthValidator(box));
}
