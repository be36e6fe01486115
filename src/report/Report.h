#pragma once
// The printed report of what the signal window shows.

// Prints one report page; returns at once while a report or preview is
// being produced.
void PrintReport();
