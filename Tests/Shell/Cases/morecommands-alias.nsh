@echo -off
fs0:
alias ll "echo long list"
alias -v tmp "echo temporary"
alias ll
alias tmp
alias dir
alias cat
ll
tmp
alias ll "echo again"
echo status %lasterror%
alias >a list.txt
alias -d ll
alias ll
echo status %lasterror%
alias -d ll
echo status %lasterror%
alias -d tmp
alias -d ll -v
alias -d
alias -d dir
alias cat other
alias a b c
alias -v onlyname
alias -q
