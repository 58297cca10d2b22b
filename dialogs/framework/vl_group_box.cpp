/*
 * Builds a named group box and logs its checkable state whenever focus enters it.
 */
#include "dialogs/framework/vl_group_box.h"

#include <cstdio>

// Strips and orientation are ignored here.
VLGroupBox::VLGroupBox(int, Qt::Orientation, QWidget *parent, const char *name) : QGroupBox(parent) {
    setObjectName(QLatin1String(name));
}

void VLGroupBox::focusInEvent(QFocusEvent *event) {
    std::fprintf(stderr, "VLGroupBox::focusInEvent: checkable=%d\n", isCheckable() ? 1 : 0);
    QWidget::focusInEvent(event);
}
