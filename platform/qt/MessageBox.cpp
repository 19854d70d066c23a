// CWnd::MessageBox on QMessageBox: the Win32 call's text, caption, one value
// of buttons and icon and the owner, and the pressed button back as IDYES and
// the like. The first button is the default one; Escape or the close box
// press the last button (Cancel where there is one).
#include <vector>

#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/CenterWindow.h"
#include "platform/qt/QtWindow.h"

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int nResult;
};

std::vector<ButtonChoice> ButtonsOf(UINT nType)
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

QMessageBox::Icon IconOf(UINT nType)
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

int CWnd::MessageBox(const CString& strText, const CString& strCaption, UINT nType)
{
    CCentredMessageBox box(QtWidget(*this));
    box.setWindowTitle(QString::fromStdString(strCaption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(strText));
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
