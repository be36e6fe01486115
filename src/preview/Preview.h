#pragma once
// The print preview of the report.

// Redraws the open preview from the shared state; returns at once while a
// report is being drawn or when no preview is open.
void PreviewReport();
