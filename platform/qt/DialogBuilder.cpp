#include "platform/qt/DialogBuilder.h"

#include <cmath>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/ListView.h"
#include "platform/qt/ResourceLookup.h"

namespace {

const char kControlId[] = "controlId";

QWidget* CreateControl(const DialogControl& ctl)
{
    // Class names are the window system's, whose case does not count.
    if (QString::fromLatin1(ctl.szClass).compare(QLatin1String(WC_BUTTON), Qt::CaseInsensitive) == 0)
        return new QPushButton;
    if (QString::fromLatin1(ctl.szClass).compare(QLatin1String(WC_LISTVIEW), Qt::CaseInsensitive) == 0)
        return new CQtListView;
    return new QLabel;
}

void StyleButton(QPushButton& button, const DialogControl& ctl)
{
    button.setText(QString::fromUtf8(ctl.szText)); // '&' marks the mnemonic
    // Enter is dispatched by CDialog. Qt's auto-default would make the first
    // push button after the focus the default one, which Enter then presses
    // from anywhere in the window.
    button.setAutoDefault(false);
    button.setDefault((ctl.dwStyle & 0xF) == BS_DEFPUSHBUTTON);
}

void StyleStatic(QLabel& label, const DialogControl& ctl, const QRect& rect)
{
    label.setFocusPolicy(Qt::NoFocus);
    switch (ctl.dwStyle & SS_TYPEMASK) {
    case SS_BLACKRECT:
        label.setAutoFillBackground(true);
        {
            QPalette pal = label.palette();
            pal.setColor(QPalette::Window, Qt::black);
            label.setPalette(pal);
        }
        break;
    case SS_ICON: {
        // An icon static shows its icon resource, 32 x 32, and takes the
        // icon's size.
        const QPixmap pixmap = FindIcon(ctl.nIcon).pixmap(32, 32);
        label.setPixmap(pixmap);
        label.resize(pixmap.isNull() ? rect.size() : pixmap.size());
        return;
    }
    default:
        // Plain text: "<Source file path>" must not be read as a markup tag.
        label.setTextFormat(Qt::PlainText);
        label.setText(QString::fromUtf8(ctl.szText));
        label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Wrapped lines below the control's height would be hidden, and Qt
        // wraps a path after any "/": a static of one line shows as much of
        // its text as fits instead.
        label.setWordWrap(rect.height() >= 2 * label.fontMetrics().height());
        break;
    }
}

} // namespace

QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy)
{
    auto horizontal = [&](int du) { return int(std::lround(du * units.nX / 4.0)); };
    auto vertical = [&](int du) { return int(std::lround(du * units.nY / 8.0)); };
    return QRect(horizontal(x), vertical(y), horizontal(cx), vertical(cy));
}

DialogBaseUnits ApplyWindowTemplate(QWidget& dialog, const DialogTemplate& tpl)
{
    const QFont font = DialogFont(tpl);
    dialog.setFont(font);
    dialog.setWindowTitle(QString::fromUtf8(tpl.szCaption));

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (tpl.dwStyle & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (tpl.dwStyle & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tpl.dwStyle & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (tpl.dwStyle & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    dialog.setWindowFlags(flags);

    const DialogBaseUnits units = MeasureBaseUnits(font);
    const QRect client = DialogUnitsToPixels(units, tpl.x, tpl.y, tpl.cx, tpl.cy);
    if (tpl.dwStyle & WS_THICKFRAME)
        dialog.resize(client.size());
    else
        dialog.setFixedSize(client.size());
    return units;
}

std::vector<QWidget*> BuildControls(QWidget& dialog, const DialogTemplate& tpl, const DialogBaseUnits& units)
{
    std::vector<QWidget*> controls;
    for (const DialogControl& ctl : tpl.controls) {
        QWidget* pWidget = CreateControl(ctl);
        pWidget->setParent(&dialog);
        pWidget->setProperty(kControlId, ctl.nId);
        pWidget->setObjectName(QStringLiteral("control%1").arg(ctl.nId));
        const QRect rect = DialogUnitsToPixels(units, ctl.x, ctl.y, ctl.cx, ctl.cy);
        pWidget->setGeometry(rect);
        if (auto* pButton = qobject_cast<QPushButton*>(pWidget))
            StyleButton(*pButton, ctl);
        else if (auto* pList = qobject_cast<CQtListView*>(pWidget))
            pList->SetStyle(ctl.dwStyle);
        else if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
            StyleStatic(*pLabel, ctl, rect);
        if (qobject_cast<QPushButton*>(pWidget) || qobject_cast<CQtListView*>(pWidget))
            pWidget->setFocusPolicy((ctl.dwStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        pWidget->setVisible((ctl.dwStyle & WS_VISIBLE) != 0);
        if (!controls.empty())
            QWidget::setTabOrder(controls.back(), pWidget);
        controls.push_back(pWidget);
    }
    return controls;
}

int ControlId(const QWidget* pWidget)
{
    const QVariant id = pWidget ? pWidget->property(kControlId) : QVariant();
    return id.isValid() ? id.toInt() : IDC_STATIC;
}
