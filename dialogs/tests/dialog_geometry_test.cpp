// The dialog base on a real X display (1024x768, no window manager) against the real
// settings file: remembered geometry, the button row and sameSize.
#include "dialogs/framework/vl_dialog.h"
#include "dialogs/framework/vl_help.h"

#include "data/vl_settings.h"

#include "GuiHelpers.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QMoveEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Reads the list kept under key in the "dialoggeom" settings group, the place the dialog base's
// geometry entries are expected to be; a key with no entry gives an empty list.
QStringList stored(const QString &key) {
    VLSettings settings;
    settings.beginGroup(QStringLiteral("dialoggeom"));
    return settings.value(key).toStringList();
}

// Writes value under the same group and key that stored() reads, so a case can plant an entry
// before its dialog is constructed.
void store(const QString &key, const QStringList &value) {
    VLSettings settings;
    settings.beginGroup(QStringLiteral("dialoggeom"));
    settings.setValue(key, value);
}

// The place the last move event gave a widget.
class MoveSeen : public QObject {
public:
    // The filter has no parent, so the caller keeps it alive while the widget may still send
    // moves; at starts at (-1, -1), so a wait for a real position cannot pass before a move event
    // arrives.
    explicit MoveSeen(QWidget *widget) { widget->installEventFilter(this); }
    QPoint at{-1, -1};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only move events are noted, and each event is passed on with the base result, so the
        // dialog still handles it.
        if (event->type() == QEvent::Move)
            at = static_cast<QMoveEvent *>(event)->pos();
        return QObject::eventFilter(watched, event);
    }
};

// Formats a rect as x, y, width and height, the order the stored entries use: QRect(20, 30, 400,
// 300) gives "20", "30", "400", "300".
QStringList numbers(const QRect &r) {
    return {QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
            QString::number(r.height())};
}

// One row of the parameterised table: shown is checked twice, as the geometry after show and as
// the entry written back when the dialog is destroyed.
struct GeometryCase {
    std::string name;
    QStringList entry; // empty: nothing stored
    QRect shown;       // expected after show; the dialog's own geometry before is (5, 6, 300, 200)
};

// Makes gtest print a parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const GeometryCase &c, std::ostream *os) {
    *os << c.name;
}

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, OpensOnTheDesktopAndIsStoredWhenDestroyed) {
    const GeometryCase &c = GetParam();
    const QString key = QStringLiteral("geom_") + QString::fromStdString(vltest::testName(c.name));
    // An empty entry plants nothing, so the dialog reads whatever the key already holds.
    if (!c.entry.isEmpty())
        store(key, c.entry);
    {
        VLDialog dialog(nullptr, key.toLatin1().constData());
        // This geometry is what the cases with an ignored entry expect to see after show.
        dialog.setGeometry(5, 6, 300, 200);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Polls for up to 3000 ms rather than checking once, since the geometry can still change
        // after the window is exposed; on failure the actual geometry is printed.
        EXPECT_TRUE(vltest::waitUntil([&] { return dialog.geometry() == c.shown; }, 3000))
            << "shown at " << numbers(dialog.geometry()).join(QLatin1Char(',')).toStdString();
    }
    // The dialog was destroyed at the end of the block above; every case expects the written entry
    // to equal the shown geometry, so clamped values are stored, not the planted ones.
    EXPECT_EQ(stored(key), numbers(c.shown));
}

// Builds a QStringList from C strings, for planted entries and expected lists.
const QStringList S(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *item : items)
        list << QLatin1String(item);
    return list;
}

// The rows expect a 48-pixel margin at each edge of the 1024x768 desktop: width 1000 opens at 1024
// − 96 = 928; height 700 opens at 768 − 96 = 672 with y 48; x −20 moves to 48; 600 wide at x 400
// would end at 1000, past 1024 − 48 = 976, so it opens at 976 − 600 = 376. Entries without exactly
// four items, or with width 0, leave the dialog's own (5, 6, 300, 200).
INSTANTIATE_TEST_SUITE_P(
    Desktop1024x768, Geometry,
    ::testing::Values(
        GeometryCase{"no entry", {}, QRect(5, 6, 300, 200)},
        GeometryCase{"stored as is", S({"20", "30", "400", "300"}), QRect(20, 30, 400, 300)},
        GeometryCase{"three items ignored", S({"20", "30", "400"}), QRect(5, 6, 300, 200)},
        GeometryCase{"five items ignored", S({"20", "30", "400", "300", "1"}), QRect(5, 6, 300, 200)},
        GeometryCase{"width 50 opens 600 wide", S({"10", "10", "50", "300"}), QRect(10, 10, 600, 300)},
        GeometryCase{"width 1000 opens 928 wide", S({"0", "0", "1000", "300"}), QRect(0, 0, 928, 300)},
        GeometryCase{"height 700 opens 672 high at 48", S({"0", "50", "300", "700"}), QRect(0, 48, 300, 672)},
        GeometryCase{"x -20 opens at 48", S({"-20", "10", "300", "200"}), QRect(48, 10, 300, 200)},
        GeometryCase{"600 wide at x 400 opens at 376", S({"400", "10", "600", "200"}),
                     QRect(376, 10, 600, 200)},
        GeometryCase{"width 0 uses the dialog's own", S({"100", "100", "0", "200"}), QRect(5, 6, 300, 200)},
        GeometryCase{"an item that is no number reads 0", S({"abc", "40", "300", "200"}),
                     QRect(0, 40, 300, 200)}),
    vltest::RowName());

// A dialog destroyed without being shown writes back what it read: four zeros where no entry
// existed, and a width-0 entry unchanged rather than its own size.
TEST(GeometryStore, NeverShownWritesWhatItRead) {
    { VLDialog fresh(nullptr, "never"); }
    EXPECT_EQ(stored(QStringLiteral("never")), S({"0", "0", "0", "0"}));
    store(QStringLiteral("zero"), S({"10", "20", "0", "200"}));
    { VLDialog zero(nullptr, "zero"); }
    EXPECT_EQ(stored(QStringLiteral("zero")), S({"10", "20", "0", "200"}));
    {
        // A null name gives the key "unnamed"; only the item count of its entry is checked
        // afterwards.
        VLDialog unnamed(nullptr, nullptr);
        EXPECT_EQ(unnamed.geometryKey(), QStringLiteral("unnamed"));
    }
    EXPECT_EQ(stored(QStringLiteral("unnamed")).size(), 4);
}

// Two dialogs with one name share a single entry, so the dialog destroyed last overwrites the
// other's geometry.
TEST(GeometryStore, OneNameSharedTheLastDestroyedWins) {
    auto first = std::make_unique<VLDialog>(nullptr, "shared");
    auto second = std::make_unique<VLDialog>(nullptr, "shared");
    first->setGeometry(100, 100, 300, 200);
    second->setGeometry(200, 150, 350, 250);
    first->show();
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    // The dialog notes its place when the move reaches it, which the X server answers later.
    MoveSeen moved(first.get());
    // The move gives first a place different from its setGeometry, so the final entry shows
    // whether the move was recorded.
    first->move(120, 110);
    ASSERT_TRUE(vltest::waitUntil([&] { return moved.at == QPoint(120, 110); }))
        << moved.at.x() << ',' << moved.at.y();
    // Destroying second first writes its own geometry, 200, 150, 350, 250.
    second.reset();
    EXPECT_EQ(stored(QStringLiteral("shared")), S({"200", "150", "350", "250"}));
    // first, destroyed last, overwrites the entry with its moved position and unchanged size.
    first.reset();
    EXPECT_EQ(stored(QStringLiteral("shared")), S({"120", "110", "300", "200"}));
}

// A Help target as the spam-tools dialog is one: it chooses the key itself.
class HelpTarget : public QObject {
    Q_OBJECT
public:
    // Counts how often slotHelp ran, that is, how often the Help button reached this target.
    int calls = 0;
public slots:
    void slotHelp() { ++calls; }
};

// Lists each push button as "text=objectName" in findChildren order, so the checks cover both the
// labels and the object name a Help button carries, which is the key when one is given and "help"
// when only a target is.
QStringList buttonTexts(const QDialog &d) {
    QStringList texts;
    for (auto *b : d.findChildren<QPushButton *>())
        texts << b->text() + QLatin1Char('=') + b->objectName();
    return texts;
}

// The four forms: none, a key, a target, and a target with a key; with both there is still one
// Help button, it is named after the key, and its click goes to the target.
TEST(AddOKCancel, TheFourForms) {
    VLDialog plain(nullptr, "plain");
    plain.addOKCancel();
    EXPECT_EQ(buttonTexts(plain), S({"OK=", "Cancel="}));
    EXPECT_EQ(plain.helpButton(), nullptr);
    plain.enableHelp(false); // nothing to do, nothing breaks

    VLDialog keyed(nullptr, "keyed");
    keyed.addOKCancel("Account_setup");
    EXPECT_EQ(buttonTexts(keyed), S({"OK=", "Cancel=", "&Help=Account_setup"}));
    keyed.enableHelp(false);
    EXPECT_FALSE(keyed.helpButton()->isEnabled());
    keyed.enableHelp(true);
    EXPECT_TRUE(keyed.helpButton()->isEnabled());

    HelpTarget target;
    VLDialog targeted(nullptr, "targeted");
    targeted.addOKCancel(&target);
    EXPECT_EQ(buttonTexts(targeted), S({"OK=", "Cancel=", "&Help=help"}));
    targeted.helpButton()->click();
    EXPECT_EQ(target.calls, 1);

    VLDialog both(nullptr, "both");
    both.addOKCancel(&target, "Tools_page");
    EXPECT_EQ(buttonTexts(both), S({"OK=", "Cancel=", "&Help=Tools_page"})) << "one Help button";
    both.helpButton()->click();
    EXPECT_EQ(target.calls, 2);
    EXPECT_FALSE(VLHelp::self()->viewerRunning()) << "the target, not the launcher, takes it";
}

TEST(AddOKCancel, ReturnConfirmsAndEscapeCancels) {
    for (auto [key, expected] :
         {std::pair{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}}) {
        VLDialog dialog(nullptr, "keys");
        dialog.addOKCancel();
        dialog.show();
        // The dialog is activated first so the key click goes to it.
        ASSERT_TRUE(vltest::activate(&dialog));
        QTest::keyClick(&dialog, key);
        // Return gives Accepted and Escape gives Rejected, and either hides the dialog.
        EXPECT_EQ(dialog.result(), expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// A widget with a size hint fixed at construction, so sameSize can be checked against known
// numbers.
class Hinted : public QWidget {
public:
    explicit Hinted(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// The widget list ends at the first null: a (80x30) and b (60x40) are both fixed at the largest
// width and height, 80x40, while c after the null is neither measured nor changed.
TEST(SameSize, TheLargestWidthAndHeight) {
    Hinted a(QSize(80, 30)), b(QSize(60, 40)), c(QSize(200, 200));
    VLDialog::sameSize(&a, &b, nullptr, &c);
    EXPECT_EQ(a.minimumSize(), QSize(80, 40));
    EXPECT_EQ(a.maximumSize(), QSize(80, 40));
    EXPECT_EQ(b.maximumSize(), QSize(80, 40));
    EXPECT_NE(c.maximumSize(), QSize(80, 40)) << "the list ends at the null";
}

} // namespace

#include "dialog_geometry_test.moc"
