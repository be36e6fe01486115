#pragma once
// Kept for the tests that include it by this name; the helper is shared.
#include "Controls.h"
