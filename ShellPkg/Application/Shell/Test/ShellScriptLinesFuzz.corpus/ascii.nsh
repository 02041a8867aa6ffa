echo %0 %1 %2

# comment
  :loop
@echo -off
echo a ^# b # c ^:x
goto loop