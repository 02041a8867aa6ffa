echo inner %1
exit 7
