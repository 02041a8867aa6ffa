echo in script %1
