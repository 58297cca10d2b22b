#pragma once
// Splitting a log line with its pieces seen in place: the stores read tens of thousands of
// lines at start-up, and a copy of every field cost an allocation each.

#include <QByteArrayView>
#include <QList>

namespace DataLine {

// As Data::splitLine, without copying the pieces: they point into line and last as long
// as it does.
void splitLine(char *line, long length, QList<QByteArrayView> &fields);

} // namespace DataLine
