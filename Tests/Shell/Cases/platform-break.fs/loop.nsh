:again
goto again
