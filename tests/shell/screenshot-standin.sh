#!/bin/sh
# Not TarvelGUI: a window of another program showing a picture of TarvelGUI, titled as
# TarvelGUI's main window. tools/screenshot.sh must refuse it.
exec display -geometry +0+0 -title "Picture - TarvelGUI" "$(dirname "$0")/../../docs/screenshot.png"
