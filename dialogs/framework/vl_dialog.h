#pragma once
// Base of every dialog: modal, a vertical top layout for the content, the standard row of
// OK, Cancel and an optional Help button, and a window geometry remembered per object
// name in the user's settings (group "dialoggeom") and kept on the desktop when shown.

#include "dialogs/framework/vl_help.h"

#include <QDialog>
#include <QRect>

class QHBoxLayout;

class VLDialog : public QDialog {
    Q_OBJECT
public:
    VLDialog(QWidget *parent, const char *name);
    VLDialog(const QString &caption, QWidget *parent, const char *name);
    // Writes the last geometry seen (four zeros when the dialog never had one).
    ~VLDialog() override;

    // Applies the remembered geometry, brought onto the desktop, each time the dialog is
    // shown (exec() goes through here too); with none remembered, the content's size. The
    // keyboard focus then goes to the first field (focusFirstField).
    void setVisible(bool visible) override;

    // Puts the focus of the window on its first enabled, visible field, in tab order, unless
    // a field already has it; without any field, on the first control.
    static void focusFirstField(QWidget *window);
    // A control holding a value the user edits: a text, number or choice field, a check box,
    // a radio button, a checkable group box, a slider or a list; not a button that acts.
    [[nodiscard]] static bool isEditableField(const QWidget *w);

    // Brings a geometry onto the desktop: a size of 99 or less becomes 600 by 450, the
    // right and bottom edges end at least 48 pixels inside, x and y are never negative.
    static void limitGeometry(int &x, int &y, int &w, int &h);

    // The button row, added once after the content. A help key gives a Help button of that
    // name for the help launcher.
    void addOKCancel(const char *helpKey = nullptr);
    // The same with a Help button whose press goes to the target's slotHelp(), named after
    // the help key or else "help".
    template <typename Target> void addOKCancel(Target *target, const char *helpKey = nullptr) {
        addOKCancel();
        setHelpButton(new VLHelpPushButton(this, helpKey && *helpKey ? helpKey : "help", target));
    }

    // Gives every widget of the list (up to the first null) one fixed size: the largest
    // width and the largest height of their size hints.
    template <typename... More> static void sameSize(QWidget *first, More... more) {
        sameSizeList({first, static_cast<QWidget *>(more)...});
    }
    static void sameSizeList(const QList<QWidget *> &widgets);

    // The warning of a write that failed: "Your <what> could not be saved (<error>)." on a
    // box with the caption "Velloran Pro". The caller keeps its dialog open, so that the
    // user's changes are not lost.
    static void warnNotSaved(QWidget *parent, const QString &what, const QString &error);
    // The text of that warning.
    static QString notSavedText(const QString &what, const QString &error);

    // Enables or disables the Help button; nothing when there is none.
    void enableHelp(bool on);

    [[nodiscard]] VLHelpPushButton *helpButton() const { return m_help; }
    // The settings key of the geometry: the object name, "unnamed" for a dialog without.
    [[nodiscard]] QString geometryKey() const;

protected:
    // For a dialog whose panel writes the stores: once loaded from them, OK writes them and a
    // failed write keeps the dialog open; after that OK, saveToStore() writes nothing more.
    void loadedFromStore() {
        m_fromStore = true;
        m_savedOnOK = false;
    }
    template <typename Save> QString saveOnce(Save save) { return m_savedOnOK ? QString() : save(); }
    // The write of OK; false when it failed. With `what` the warning names it; without, the
    // panel has said what failed.
    template <typename Save> bool savedOnAccept(Save save, const QString &what = QString()) {
        if (!m_fromStore)
            return true;
        const QString error = save();
        if (!error.isNull()) {
            if (!what.isEmpty())
                warnNotSaved(this, what, error);
            return false;
        }
        m_savedOnOK = true;
        return true;
    }

    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    // Ends the button row with the Help button.
    void setHelpButton(VLHelpPushButton *help);

    QRect m_geometry;
    bool m_fromStore = false;
    bool m_savedOnOK = false;
    QHBoxLayout *m_buttonRow = nullptr;
    VLHelpPushButton *m_help = nullptr;
};
