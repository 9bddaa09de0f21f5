// The setup menu: the list that leads to every page.
#pragma once

class Bitmap;

/// Lists the pages that the running machine has use for, and starts each afresh.
void build_setup_menu();

/// One frame of the list or of the open page. False when the user has closed the menu; it reopens where it was.
bool run_setup_menu(Bitmap& bitmap);
