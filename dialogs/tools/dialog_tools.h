#pragma once
// The "Spam Tools" dialog around the tools panel, with OK, Cancel and a Help button that
// opens the help topic of the page shown (disabled on a page without one).

#include "dialogs/framework/vl_dialog.h"

class DataTools;
class PanelTools;

class DialogTools : public VLDialog {
    Q_OBJECT
public:
    DialogTools(QWidget *parent, const char *name);

    // After loadFromStore, OK writes the stores and stays open with a warning when one
    // fails; saveToStore then has nothing left to write. Null, or the stores' errors.
    void loadFromStore();
    QString saveToStore();
    void load(const DataTools &tools);
    void save(DataTools &tools);
    void raisePage(const char *name);

    [[nodiscard]] PanelTools *panel() const { return m_panel; }

public slots:
    void accept() override;
    void slotHelp();
    void slotEnableHelp(bool enable);

private:
    PanelTools *m_panel;
};
