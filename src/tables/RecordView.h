#pragma once
// The record views of the editors are the program's one data view.
#include "core/DataView.h"

using RecordView = DataView;
