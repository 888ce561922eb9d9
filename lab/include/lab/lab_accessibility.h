// SPDX-License-Identifier: MIT
// What a screen reader finds in the lab. The drawn widgets (grids, the network, the wires,
// pictures, charts, the legend) answer with a role that says what they are instead of a plain
// widget's, their accessible name and description being their text; each takes the focus from
// Tab so that the reader reaches it. Fields are named by the label beside them (its buddy).
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace jiami {

// Installs the roles of the drawn widgets; once is enough, more calls do nothing.
void InstallLabAccessibility();

// A label showing `text` beside `field` that names it for a screen reader.
QLabel* NamingLabel(const QString& text, QWidget* field);

}  // namespace jiami
