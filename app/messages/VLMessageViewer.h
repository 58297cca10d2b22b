#pragma once
// One message in a window of its own: a table of its main header fields above the preview
// pane.

#include "dialogs/framework/vl_dialog.h"

class DataEmailMessage;
class QTextBrowser;
class VLMessageDisplay;

class VLMessageViewer : public VLDialog {
    Q_OBJECT
public:
    VLMessageViewer(QWidget *parent, const char *name);

    // Fills the header table, shows the message and names it in the caption.
    void setMessage(const DataEmailMessage &message);

    [[nodiscard]] VLMessageDisplay *display() const { return m_display; }
    // Room for the header table unwrapped and a readable text under it.
    [[nodiscard]] QSize sizeHint() const override;

private:
    QTextBrowser *m_headers;
    VLMessageDisplay *m_display;
};
