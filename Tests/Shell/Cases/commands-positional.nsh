@echo -off
echo 0=%0 1=%1 2=%2 3=%3 4=[%4]
shift
echo 0=%0 1=%1 2=%2 3=[%3]
shift
shift
echo 0=%0 1=[%1]
shift
echo still running
