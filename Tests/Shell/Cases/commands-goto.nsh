@echo -off
goto Start
:back
echo back above the goto
goto END
:start
echo at start
goto back
:start
echo the second label is not taken
:end
echo at end
goto nowhere
echo not reached
