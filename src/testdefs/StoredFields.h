#pragma once
// The fields of the definitions' rows as the tabs and the dialogs read and
// write them; the home of these helpers within this folder.
#include "TestDefs.h"

#include <QVariant>
#include <optional>

namespace testdefs {
// A field of a row; nothing when it holds no value.
std::optional<double> Number(const QVariant& v);
std::optional<QString> Text(const QVariant& v);
std::optional<bool> Flag(const QVariant& v);
// The whole part of v when it lies in 0..count-1.
std::optional<int> Index(const std::optional<double>& v, int count);
// Singles are stored with the seven digits they hold, so the table shows
// 1049.3 and not its binary neighbour.
QVariant Single(float v);
// The EMC tests' view and fields stored into its current test; a store the
// database refuses is told, and false.
DataView& Tests();
bool StoreTest(const QString& field, const QVariant& value);
bool StoreTestFields(const DataView::Fields& fields, const ShownRecord* source = nullptr);
}  // namespace testdefs
