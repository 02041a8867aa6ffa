echo from startup.nsh
