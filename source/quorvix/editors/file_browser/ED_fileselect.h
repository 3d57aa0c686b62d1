/* The file browser as the rest of the program sees it. */
#pragma once

/* Installs the file browser's start-up and exit work into the window manager. */
void ED_file_browser_install();
