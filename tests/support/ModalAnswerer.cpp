#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

CModalAnswerer::CModalAnswerer()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &CModalAnswerer::Poll);
    m_timer.start();
}

void CModalAnswerer::ExpectMessageBox(QMessageBox::StandardButton answer)
{
    m_expected.push_back([this, answer](QWidget* pModal) {
        auto* pBox = qobject_cast<QMessageBox*>(pModal);
        if (!pBox) {
            m_unexpected << pModal->windowTitle();
            pModal->close();
            return;
        }
        ModalRecord record;
        record.strTitle = pBox->windowTitle();
        record.strText = pBox->text();
        record.icon = pBox->icon();
        record.buttons = pBox->standardButtons();
        record.defaultButton =
            pBox->defaultButton() ? pBox->standardButton(pBox->defaultButton()) : QMessageBox::NoButton;
        record.bBusyCursor = QApplication::overrideCursor() != nullptr;
        if (const QWidget* pOwner = pBox->parentWidget())
            record.centreOffset = pBox->frameGeometry().center() - pOwner->window()->frameGeometry().center();
        m_answered.push_back(record);
        if (QAbstractButton* pButton = pBox->button(answer))
            pButton->click();
        else
            pBox->close();
    });
}

void CModalAnswerer::ExpectModal(std::function<void(QWidget*)> answer)
{
    m_expected.push_back(std::move(answer));
}

bool CModalAnswerer::WaitUntilAnswered()
{
    return QTest::qWaitFor([this] { return m_expected.empty(); }, 5000);
}

void CModalAnswerer::Poll()
{
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pModal || !pModal->isVisible())
        return;
    m_timer.stop(); // the answer may run a nested loop of its own
    if (m_expected.empty()) {
        m_unexpected << pModal->windowTitle();
        pModal->close();
    } else {
        std::function<void(QWidget*)> answer = std::move(m_expected.front());
        m_expected.pop_front();
        answer(pModal);
    }
    m_timer.start();
}
