// The page that shows what the history and information databases say about the system.
#pragma once

class Bitmap;

void reset_history_page();
int run_history_page(Bitmap& bitmap, int page_value);
