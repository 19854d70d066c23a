// Answers the modal windows a test expects, in order, from a timer that runs
// inside their event loops. A modal window that nobody expected is recorded
// and closed, so a test fails instead of hanging.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <ostream>

// Failures print texts, not their bytes.
inline void PrintTo(const QString& str, std::ostream* os)
{
    *os << '"' << str.toStdString() << '"';
}

struct ModalRecord {
    QString strTitle;
    QString strText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool bBusyCursor = false; // the busy cursor was still on while the box showed
    QPoint centreOffset;      // its frame's centre less its owner's; (0, 0) without owner
};

class CModalAnswerer : public QObject
{
public:
    CModalAnswerer();

    // The next message box is answered by pressing `answer`.
    void ExpectMessageBox(QMessageBox::StandardButton answer);
    // The next modal window of another kind is handed to `answer`, which must close it.
    void ExpectModal(std::function<void(QWidget*)> answer);

    // Waits (at most a few seconds) until every expected window was answered.
    bool WaitUntilAnswered();

    int Pending() const { return int(m_expected.size()); }
    std::vector<ModalRecord> m_answered;
    QStringList m_unexpected; // titles of windows closed without an expectation

private:
    void Poll();

    std::deque<std::function<void(QWidget*)>> m_expected;
    QTimer m_timer;
};
