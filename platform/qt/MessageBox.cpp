#include "platform/qt/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "platform/qt/CenterWindow.h"
#include "platform/qt/DialogTemplate.h"

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int nResult;
};

std::vector<ButtonChoice> ButtonsOf(unsigned nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(unsigned nType)
{
    switch (nType & MB_ICONMASK) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A message box sizes itself as it is shown; centred then, before it is mapped.
class CCentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* pEvent) override
    {
        QMessageBox::showEvent(pEvent);
        if (parentWidget())
            CenterWindow(*this, *parentWidget());
    }
};

} // namespace

int MessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption, unsigned nType)
{
    CCentredMessageBox box(pOwner);
    box.setWindowTitle(strCaption);
    box.setTextFormat(Qt::PlainText);
    box.setText(strText);
    box.setIcon(IconOf(nType));
    const std::vector<ButtonChoice> choices = ButtonsOf(nType);
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button);
    box.setDefaultButton(choices.front().button);
    box.setEscapeButton(box.button(choices.back().button)); // Cancel, or the only button
    box.exec();
    for (const ButtonChoice& choice : choices)
        if (box.clickedButton() == box.button(choice.button))
            return choice.nResult;
    return choices.back().nResult;
}
