echo in sub
exit /b 3
echo not reached
