echo from other.nsh
