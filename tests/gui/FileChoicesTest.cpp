// The window's own entries of the system menu: reading files as they state
// themselves (a choice kept between runs) and saving the order shown as a
// drill file; and the travel an optimisation saved, on its button.
// The core's headers before Qt's, whose "slots" keyword would clash.
#include "excellon/ExcellonJob.h"
#include "model/DrillReader.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include "WindowSupport.h"
#include "app/MainApp.h"
#include "tests/core/TestSupport.h"
#include "tests/support/GerbvDrill.h"

namespace {

QAction* Entry(CMainDlg& dlg, UINT nID)
{
    for (QAction* pAction : QtMenu(dlg.GetSystemMenu(false))->actions())
        if (!pAction->isSeparator() && SysCommandOf(pAction) == nID)
            return pAction;
    return nullptr;
}

// What the settings hold, read as Qt reads any program's.
QVariant StoredReading()
{
    return QSettings("Pertolan", "Pertolan").value("Settings/ReadAsFileStates");
}

// Chooses the menu entry as a user does.
void Choose(CMainDlg& dlg, UINT nID)
{
    QAction* pAction = Entry(dlg, nID);
    ASSERT_NE(pAction, nullptr);
    pAction->trigger();
}

// The choice as a user left it, for the windows made while the object
// lives; nothing stored afterwards, as the other tests expect.
class CStoredReading
{
public:
    explicit CStoredReading(bool bOn)
    {
        QSettings settings("Pertolan", "Pertolan");
        settings.setValue("Settings/ReadAsFileStates", bOn ? 1 : 0);
        settings.sync();
    }
    ~CStoredReading()
    {
        QSettings settings("Pertolan", "Pertolan");
        settings.remove("Settings/ReadAsFileStates");
        settings.sync();
    }
};

// Queued, so that the answerer's poll has returned before the close asks "Sure?".
void CloseLater(QWidget* pWnd)
{
    QMetaObject::invokeMethod(pWnd, "close", Qt::QueuedConnection);
}

std::string Corpus(const char* szName)
{
    return std::string(CORPUS_DIR) + "/" + szName;
}

bool SamePicture(const CBitmap& a, const CBitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * size_t(a.Height()), b.Bits());
}

// The job of a file as the window reads it, or as the file states.
void ReadAs(const std::string& path, bool bStated, CDrillData& job)
{
    if (!bStated) {
        ASSERT_EQ(ReadDrillFile(job, path), ReadResult::Read);
        return;
    }
    CReadOptions options;
    options.m_bFindCompanions = true;
    CExcellonReading reading;
    ASSERT_EQ(ReadExcellonFile(path, options, reading), EExcellonResult::Read);
    ToDrillData(reading, job);
}

// A tool's points in order.
std::vector<std::pair<double, double>> PointsOf(const CDrillTool& tool)
{
    std::vector<std::pair<double, double>> points;
    for (int j = 0; j < tool.GetSize(); ++j)
        points.emplace_back(tool.GetAt(j).x, tool.GetAt(j).y);
    return points;
}

// Nothing stored: the reading is the window's own; the save waits for a
// file, which a failed load does not give it.
TEST(FileEntries, ReadingOffAndSaveGrayedUntilAFileIsLoaded)
{
    CWindowTest t;
    CMainDlg& dlg = *t.m_pDlg;
    EXPECT_FALSE(StoredReading().isValid());
    QAction* pReading = Entry(dlg, IDM_READ_AS_FILE_STATES);
    QAction* pSave = Entry(dlg, IDM_SAVE_OPTIMIZED);
    ASSERT_TRUE(pReading && pSave);
    EXPECT_TRUE(pReading->isCheckable());
    EXPECT_FALSE(pReading->isChecked());
    EXPECT_FALSE(pSave->isEnabled());

    t.m_answerer.ExpectMessageBox(QMessageBox::Ok);
    t.Browse(t.MissingFile());
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    EXPECT_FALSE(pSave->isEnabled());
    t.Browse(t.WriteFile("three.drl", kThreeTools));
    EXPECT_TRUE(pSave->isEnabled());
}

// The choice outlives the window: the next one starts with it, and loads so.
TEST(ReadAsFileStates, IsRememberedBetweenRuns)
{
    {
        CWindowTest t;
        Choose(*t.m_pDlg, IDM_READ_AS_FILE_STATES);
        EXPECT_TRUE(Entry(*t.m_pDlg, IDM_READ_AS_FILE_STATES)->isChecked());
    }
    EXPECT_EQ(StoredReading().toInt(), 1);
    {
        CModalAnswerer answerer;
        CMainDlg dlg;
        dlg.Create();
        EXPECT_TRUE(Entry(dlg, IDM_READ_AS_FILE_STATES)->isChecked());
        EXPECT_TRUE(dlg.m_bReadAsFileStates);
        Choose(dlg, IDM_READ_AS_FILE_STATES);
        EXPECT_FALSE(Entry(dlg, IDM_READ_AS_FILE_STATES)->isChecked());
    }
    EXPECT_EQ(StoredReading().toInt(), 0);
    CModalAnswerer answerer;
    CMainDlg dlg;
    dlg.Create();
    EXPECT_FALSE(Entry(dlg, IDM_READ_AS_FILE_STATES)->isChecked());
}

struct ReadingCase : NamedCase {
    const char* szFile;
    bool bOn;
    QStringList toolRows;
    QStringList pointRows; // of the first tool
};

const char kKiCadDecimal[] = "M48\nMETRIC\nT1C0.400\n%\nG90\nG05\nT1\nX200.0Y-148.0\nX201.0Y-147.0\nM30\n";
const char kInchLeadingZeros[] = "M48\nINCH,LZ\nT1C0.0250\n%\nT1\nX012500Y005000\nM30\n";
const char kHoleAndSlot[] = "M48\nMETRIC\nT1C1.000\n%\nT1\nX1.0Y1.0\nX2.0Y1.0G85X3.0Y1.0\nM30\n";

// clang-format off
const ReadingCase kReadingCases[] = {
    {{"DecimalMillimetres"},  kKiCadDecimal,     true,  {"01|0.400"}, {"200.000|-148.000", "201.000|-147.000"}},
    {{"DecimalAsTheWindow"},  kKiCadDecimal,     false, {"01|0.400"}, {"0.200|-0.148", "0.201|-0.147"}},
    {{"InchLeadingZeros"},    kInchLeadingZeros, true,  {"01|0.635"}, {"31.750|12.700"}},
    {{"InchAsTheWindow"},     kInchLeadingZeros, false, {"01|0.025"}, {"12.500|5.000"}},
    // A slot is no hole of the job.
    {{"SlotIsNoHole"},        kHoleAndSlot,      true,  {"01|1.000"}, {"1.000|1.000"}},
};
// clang-format on

class ReadAsFileStatesRows : public testing::TestWithParam<ReadingCase>
{};

TEST_P(ReadAsFileStatesRows, ListMillimetresWithThreeDecimals)
{
    const ReadingCase& c = GetParam();
    const CStoredReading stored(c.bOn);
    CWindowTest t(CWindowTest::KeepSettings);
    t.Browse(t.WriteFile("board.drl", c.szFile));
    EXPECT_EQ(RowTexts(t.m_pDlg->m_listTools), c.toolRows);
    ClickRow(t.m_pDlg->m_listTools, 0);
    EXPECT_EQ(RowTexts(t.m_pDlg->m_listPoints), c.pointRows);
}

INSTANTIATE_TEST_SUITE_P(Window, ReadAsFileStatesRows, testing::ValuesIn(kReadingCases), CaseName());

// The preview draws the millimetres by the window's own rules: its picture
// is the window's drawing of the job that the file's own reading makes.
// Leading zeros make it another picture than the window's reading, whose
// numbers are the digits.
TEST(ReadAsFileStates, PreviewIsDrawnFromTheMillimetres)
{
    const char kInch[] = "M48\nINCH,LZ\nT1C0.0250\nT2C0.0400\n%\nT1\nX0125Y05\nX001Y0\nT2\nX0Y01\nM30\n";
    CWindowTest window;
    const QString path = window.WriteFile("inch.drl", kInch);
    window.Browse(path);
    const CStoredReading stored(true);
    CWindowTest stated(CWindowTest::KeepSettings);
    stated.Browse(path);
    EXPECT_EQ(RowTexts(stated.m_pDlg->m_listTools), QStringList({"01|0.635", "02|1.016"}));

    CDrillData job;
    ReadAs(C(path), true, job);
    const CBitmap& preview = stated.m_pDlg->m_wndPreview.Buffer();
    CBitmap expected;
    CDC dc;
    ASSERT_TRUE(expected.Create(preview.Width(), preview.Height()) && dc.CreateMemoryDC());
    dc.SelectObject(&expected);
    RenderLayout(dc, CRect(0, 0, preview.Width(), preview.Height()), job);
    EXPECT_TRUE(SamePicture(expected, preview));
    EXPECT_FALSE(SamePicture(expected, window.m_pDlg->m_wndPreview.Buffer()));
}

// A file that this reading refuses: its words in the error box, and the
// job shown before stays.
TEST(ReadAsFileStates, RefusalIsShownAndTheJobStays)
{
    const CStoredReading stored(true);
    CWindowTest t(CWindowTest::KeepSettings);
    t.Browse(t.WriteFile("three.drl", kThreeTools));
    const QString refused = t.WriteFile("refused.drl", "M48\nMETRIC\nT1C0.4\n%\nT1\nX1.0Y1.0\nX1.0Y1.0\nQQQ\nM30\n");
    t.m_answerer.ExpectMessageBox(QMessageBox::Ok);
    t.Browse(refused);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    EXPECT_EQ(t.m_answerer.m_answered[0].strTitle, "ERROR:");
    EXPECT_EQ(t.m_answerer.m_answered[0].strText, refused + ": line 8: unknown command 'QQQ'");
    EXPECT_EQ(RowTexts(t.m_pDlg->m_listTools), QStringList({"07|0.800", "12|1.000", "123|0.350"}));
}

// Choosing the entry reads the file shown again, the way now chosen.
TEST(ReadAsFileStates, ChoosingItReadsTheShownFileAgain)
{
    CWindowTest t;
    t.Browse(t.WriteFile("board.drl", kKiCadDecimal));
    ClickRow(t.m_pDlg->m_listTools, 0);
    EXPECT_EQ(RowTexts(t.m_pDlg->m_listPoints), QStringList({"0.200|-0.148", "0.201|-0.147"}));
    Choose(*t.m_pDlg, IDM_READ_AS_FILE_STATES);
    ClickRow(t.m_pDlg->m_listTools, 0);
    EXPECT_EQ(RowTexts(t.m_pDlg->m_listPoints), QStringList({"200.000|-148.000", "201.000|-147.000"}));
    Choose(*t.m_pDlg, IDM_READ_AS_FILE_STATES);
    ClickRow(t.m_pDlg->m_listTools, 0);
    EXPECT_EQ(RowTexts(t.m_pDlg->m_listPoints), QStringList({"0.200|-0.148", "0.201|-0.147"}));
}

// ---- Saving ---------------------------------------------------------------

// gerbv's reading of a drill file, run as Qt runs a program (the Qt
// application reaps its children itself).
CGerbvDrill GerbvReading(const QString& path, const QString& exportPath)
{
    QProcess gerbv;
    gerbv.start(QStringLiteral("gerbv"), {"-x", "drill", "-o", exportPath, path});
    if (!gerbv.waitForFinished(60000) || gerbv.exitStatus() != QProcess::NormalExit || gerbv.exitCode() != 0) {
        CGerbvDrill failed;
        failed.m_strError = "gerbv failed: " + gerbv.errorString().toStdString();
        return failed;
    }
    return ReadGerbvExport(C(exportPath));
}

// The save chooser answers `path`, or cancels; records what it offered.
void AnswerSave(CWindowTest& t, const std::optional<QString>& path, QString* pOffered = nullptr)
{
    t.m_pDlg->m_dlgSave.SetRunner([=](const CFileDialog& dlg, CWnd*) -> std::optional<CFileDialog::Choice> {
        EXPECT_FALSE(dlg.IsOpenDialog());
        if (pOffered)
            *pOffered = Q(dlg.GetPathName());
        if (!path)
            return std::nullopt;
        return CFileDialog::Choice{C(*path), 1};
    });
}

struct SaveCase : NamedCase {
    const char* szCorpusFile;
    bool bReadAsStated;
    bool bOptimize;
    QStringList kept;          // what the window says of the blocks that keep the file's order
    std::vector<int> runTools; // tools whose repeats stay in place: their holes move between them only
};

// clang-format off
const SaveCase kSaveCases[] = {
    {{"KiCadDecimalAsTheWindow"}, "kicadqa__basic_test_excellon_default.drl", false, true, {}, {}},
    {{"KiCadDecimalAsStated"},    "kicadqa__basic_test_excellon_default.drl", true,  true, {}, {}},
    {{"EightToolsAsTheWindow"},   "kicadqa__48DMVQAD1_SGB-20250729a4-1-8.drl", false, true,
        {"T3 keeps the file's order in lines 187 to 197: the new one is longer"}, {3, 4}},
    {{"EightToolsAsStated"},      "kicadqa__48DMVQAD1_SGB-20250729a4-1-8.drl", true,  true,
        {"T5 keeps the file's order in lines 214 to 219: the new one is longer"}, {3, 4}},
    {{"ArduinoAsStated"},         "tracespace__arduino-uno.drd",               true,  true,
        {"T2 keeps the file's order in lines 87 to 148: the new one is longer",
         "T3 keeps the file's order in lines 150 to 169: the new one is longer"}, {}},
    {{"NotOptimizedAsTheWindow"}, "kicadqa__48DMVQAD1_SGB-20250729a4-1-8.drl", false, false, {}, {}},
    {{"NotOptimizedAsStated"},    "tracespace__arduino-uno.drd",               true,  false, {}, {}},
};
// clang-format on

class SaveOptimized : public testing::TestWithParam<SaveCase>
{};

// The saved file holds the input's holes, as gerbv reads them both, in the
// order the window shows: read back the way the window read the input, its
// tools are the window's. Where the greedy order would lengthen a block the
// file's order stays, and the window says so; holes never move across a
// repeat. It is what the command line writes for the greedy order.
TEST_P(SaveOptimized, WritesTheInputsHolesInTheWindowsOrder)
{
    const SaveCase& c = GetParam();
    const CStoredReading stored(c.bReadAsStated);
    CWindowTest t(CWindowTest::KeepSettings);
    QTemporaryDir dir;
    const std::string in = Corpus(c.szCorpusFile);
    const QString out = dir.filePath("saved.drl");
    t.Browse(Q(in));
    ASSERT_GT(t.m_pDlg->m_job.GetSize(), 0);
    if (c.bOptimize)
        t.ClickButton(IDC_OPTIMIZE);
    QString offered;
    AnswerSave(t, out, &offered);
    if (!c.kept.isEmpty())
        t.m_answerer.ExpectMessageBox(QMessageBox::Ok);
    Choose(*t.m_pDlg, IDM_SAVE_OPTIMIZED);
    EXPECT_EQ(C(offered), OptimizedFileName(in));
    ASSERT_TRUE(QFile::exists(out));
    std::vector<int> keptTools = c.runTools;
    if (!c.kept.isEmpty()) {
        ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
        ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
        EXPECT_EQ(t.m_answerer.m_answered[0].strText, out + " was written.\n" + c.kept.join("\n"));
        EXPECT_EQ(t.m_answerer.m_answered[0].icon, QMessageBox::Information);
        for (const QString& line : c.kept)
            keptTools.push_back(line.section(' ', 0, 0).mid(1).toInt());
    }

    const CGerbvDrill input = GerbvReading(Q(in), dir.filePath("in.gerbv"));
    const CGerbvDrill saved = GerbvReading(out, dir.filePath("out.gerbv"));
    ASSERT_TRUE(input.m_bRead && saved.m_bRead) << input.m_strError << saved.m_strError;
    std::string difference;
    EXPECT_TRUE(SameHolesAnyOrder(input, saved, difference)) << difference;
    if (!c.bOptimize) {
        EXPECT_EQ(saved.m_holes, input.m_holes);
    }

    CDrillData readBack;
    ReadAs(C(out), c.bReadAsStated, readBack);
    const CDrillData& shown = t.m_pDlg->m_job;
    ASSERT_EQ(readBack.GetSize(), shown.GetSize());
    int nCompared = 0;
    for (int i = 0; i < shown.GetSize(); ++i) {
        const int nNumber = shown.GetTool(i)->m_nNumber;
        if (std::count(keptTools.begin(), keptTools.end(), nNumber) == 0) {
            EXPECT_EQ(PointsOf(*readBack.GetTool(i)), PointsOf(*shown.GetTool(i))) << "T" << nNumber;
            ++nCompared;
        }
    }
    EXPECT_GT(nCompared, 0);

    if (c.bOptimize) {
        const QString cli = dir.filePath("cli.drl");
        QStringList args = {"optimize", Q(in), "-o", cli, "--greedy"};
        if (!c.bReadAsStated)
            args << "--as-window";
        QProcess run;
        run.start(QStringLiteral(CLI_PATH), args);
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EXPECT_EQ(ReadWholeFile(C(out)), ReadWholeFile(C(cli)));
    }
}

INSTANTIATE_TEST_SUITE_P(Window, SaveOptimized, testing::ValuesIn(kSaveCases), CaseName());

// What cannot be saved: said in the error box, with nothing written.
TEST(SaveOptimized, NeverOverTheInput)
{
    CWindowTest t;
    const QString in = t.WriteFile("three.drl", kThreeTools);
    t.Browse(in);
    t.ClickButton(IDC_OPTIMIZE);
    AnswerSave(t, in);
    t.m_answerer.ExpectMessageBox(QMessageBox::Ok);
    Choose(*t.m_pDlg, IDM_SAVE_OPTIMIZED);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    EXPECT_EQ(t.m_answerer.m_answered[0].strTitle, "ERROR:");
    EXPECT_EQ(t.m_answerer.m_answered[0].strText, in + ": is the input file; it is never replaced");
    EXPECT_EQ(ReadWholeFile(C(in)), kThreeTools);
}

TEST(SaveOptimized, RefusalNamesItsLine)
{
    CWindowTest t;
    const QString in = t.WriteFile("incremental.drl", "M48\nMETRIC,TZ,000.000\nT1C0.500\n%\nG91\nT1\nX1000Y0\n"
                                                      "X2000Y0\nM30\n");
    const QString out = t.WriteFile("other.drl", "kept\n");
    t.Browse(in);
    t.ClickButton(IDC_OPTIMIZE);
    AnswerSave(t, out);
    t.m_answerer.ExpectMessageBox(QMessageBox::Ok);
    Choose(*t.m_pDlg, IDM_SAVE_OPTIMIZED);
    ASSERT_TRUE(t.m_answerer.WaitUntilAnswered());
    ASSERT_EQ(t.m_answerer.m_answered.size(), 1u);
    EXPECT_TRUE(t.m_answerer.m_answered[0].strText.startsWith(in + ": line 5: 'G91' sets incremental"))
        << t.m_answerer.m_answered[0].strText.toStdString();
    EXPECT_EQ(ReadWholeFile(C(out)), "kept\n");
}

// A cancelled chooser writes nothing; another file the user chose to
// replace is replaced.
TEST(SaveOptimized, CancelWritesNothingAndAChosenFileIsReplaced)
{
    CWindowTest t;
    t.Browse(t.WriteFile("three.drl", kThreeTools));
    const QString out = t.WriteFile("other.drl", "old\n");
    AnswerSave(t, std::nullopt);
    Choose(*t.m_pDlg, IDM_SAVE_OPTIMIZED);
    EXPECT_EQ(ReadWholeFile(C(out)), "old\n");
    AnswerSave(t, out);
    Choose(*t.m_pDlg, IDM_SAVE_OPTIMIZED);
    EXPECT_EQ(ReadWholeFile(C(out)), kThreeTools);
}

// The program itself: Ctrl+S opens the platform's save chooser over the
// window, which asks before it replaces a file; Yes saves.
TEST(SaveOptimized, CtrlSOpensTheChooserThatAsksBeforeReplacing)
{
    QTemporaryDir dir;
    const QString in = WriteTextFile(dir.filePath("three.drl"), kThreeTools);
    const QString out = WriteTextFile(dir.filePath("three-optimized.drl"), "old\n");
    CModalAnswerer answerer;
    QString replaceText;
    answerer.ExpectModal([&](QWidget* pMain) {
        QTimer::singleShot(0, pMain, [&, pMain] {
            auto* pDlg = dynamic_cast<CMainDlg*>(theApp.m_pMainWnd);
            ASSERT_NE(pDlg, nullptr);
            pDlg->OpenFile(C(in));
            QTest::mouseClick(Widget(pDlg->GetDlgItem(IDC_OPTIMIZE)), Qt::LeftButton);
            QTest::keyClick(pMain, Qt::Key_S, Qt::ControlModifier);
            CloseLater(pMain);
        });
    });
    answerer.ExpectModal([&](QWidget* pModal) {
        auto* pChooser = qobject_cast<QFileDialog*>(pModal);
        ASSERT_NE(pChooser, nullptr);
        EXPECT_EQ(pChooser->acceptMode(), QFileDialog::AcceptSave);
        // It offers the name beside the input; accepted as it stands.
        auto* pName = pChooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(pName, nullptr);
        EXPECT_EQ(pName->text(), "three-optimized.drl");
        // Later: the question it asks runs a loop of its own, which the
        // answerer answers once this answer has returned.
        QTimer::singleShot(0, pChooser, [pChooser] { static_cast<QDialog*>(pChooser)->accept(); });
    });
    answerer.ExpectModal([&](QWidget* pModal) {
        auto* pBox = qobject_cast<QMessageBox*>(pModal);
        ASSERT_NE(pBox, nullptr);
        replaceText = pBox->text();
        pBox->button(QMessageBox::Yes)->click();
    });
    answerer.ExpectMessageBox(QMessageBox::Yes); // "Sure?"
    theApp.Run({});
    EXPECT_TRUE(answerer.m_unexpected.isEmpty()) << answerer.m_unexpected.join(", ").toStdString();
    EXPECT_EQ(answerer.Pending(), 0);
    EXPECT_TRUE(replaceText.contains("three-optimized.drl")) << replaceText.toStdString();
    // Tool 7's holes in the greedy order; the other lines as they were.
    EXPECT_EQ(ReadWholeFile(C(out)), "M48\nMETRIC,TZ\nT7C0.800\nT12C1.000\nT123C0.350\n%\n"
                                     "T7\nX1000Y1000\nX3000Y3000\nX5000Y5000\n"
                                     "T12\nX-3500Y500\n"
                                     "T123\nX100Y200\nX200Y100\nM30\n");
}

// ---- The saving shown ------------------------------------------------------

TEST(OptimizeTooltip, ShowsTheTravelBeforeAndAfter)
{
    const CStoredReading stored(true);
    CWindowTest t(CWindowTest::KeepSettings);
    QWidget* pButton = Widget(t.m_pDlg->GetDlgItem(IDC_OPTIMIZE));
    t.ClickButton(IDC_OPTIMIZE);
    EXPECT_EQ(pButton->toolTip(), ""); // no file, no saving
    t.Browse(Q(Corpus("tracespace__arduino-uno.drd")));
    t.ClickButton(IDC_OPTIMIZE);
    EXPECT_EQ(pButton->toolTip(), "1086.97 mm -> 1042.12 mm, -4.1 %");
    // Again: the order is the greedy one already.
    t.ClickButton(IDC_OPTIMIZE);
    EXPECT_EQ(pButton->toolTip(), "1042.12 mm -> 1042.12 mm, 0.0 %");
    t.Browse(t.WriteFile("three.drl", kThreeTools));
    EXPECT_EQ(pButton->toolTip(), ""); // the saving was the other file's
}

struct TravelCase : NamedCase {
    double dBefore, dAfter;
    const char* szText;
};

// clang-format off
const TravelCase kTravelCases[] = {
    {{"Shorter"},        1086.968, 1042.121, "1086.97 mm -> 1042.12 mm, -4.1 %"},
    {{"Longer"},         10.0,     12.0,     "10.00 mm -> 12.00 mm, +20.0 %"},
    {{"AFewBitsLonger"}, 10.0,     10.000001, "10.00 mm -> 10.00 mm, 0.0 %"},
    {{"NoTravel"},       0.0,      0.0,      "0.00 mm -> 0.00 mm, 0.0 %"},
};
// clang-format on

class TravelChange : public testing::TestWithParam<TravelCase>
{};

TEST_P(TravelChange, ReadsAsGiven)
{
    EXPECT_EQ(FormatTravelChange(GetParam().dBefore, GetParam().dAfter), GetParam().szText);
}

INSTANTIATE_TEST_SUITE_P(Window, TravelChange, testing::ValuesIn(kTravelCases), CaseName());

TEST(OptimizedFileName, BesideTheInputBeforeItsExtension)
{
    EXPECT_EQ(OptimizedFileName("/a/b/board.drl"), "/a/b/board-optimized.drl");
    EXPECT_EQ(OptimizedFileName("/a/b.c/board"), "/a/b.c/board-optimized");
    EXPECT_EQ(OptimizedFileName("/a/.drl"), "/a/.drl-optimized");
    EXPECT_EQ(OptimizedFileName("C:\\x.y\\Board.DRL"), "C:\\x.y\\Board-optimized.DRL");
}

} // namespace
