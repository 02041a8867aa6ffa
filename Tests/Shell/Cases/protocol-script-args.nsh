@echo -off
echo %0
echo [%1] [%2] [%3] [%4]
echo %1 ^%1
:label
echo a # comment
echo a ^# b
goto done
echo skipped
:done
echo end
