@echo -off
fs0:
load
echo status %lasterror%
load -q drv1.efi
echo status %lasterror%
# Without connecting, the new driver's binding is not asked about anything.
load -nc drv1.efi >a nc.txt
echo status %lasterror%
# A connect after the start asks every binding, the earlier driver's too.
load drv2.efi >a connect.txt
echo status %lasterror%
load app.efi
echo status %lasterror%
load bad.efi
echo status %lasterror%
load -nc drv*.efi nothere.efi >a pattern.txt
echo status %lasterror%
