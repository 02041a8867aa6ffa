echo in inner %1
exit /b 3
echo not reached
