#pragma once

#include <QColor>
#include <optional>

class QString;
class QTableWidgetItem;

// A new centred table cell, optionally with a text colour; the caller's setItem takes it.
QTableWidgetItem *make_status_item(const QString &text, std::optional<QColor> color = std::nullopt);
