echo before
pause <a fs0:\k.txt
echo between
pause < fs0:\empty.txt
echo never
