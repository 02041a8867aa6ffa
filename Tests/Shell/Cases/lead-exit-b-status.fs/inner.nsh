echo inner
exit /b 3
echo not reached
