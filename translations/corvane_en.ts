<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>corvane::diagnostics::LinkPage</name>
    <message numerus="yes">
        <source>%1 Mbit/s, %2 bits per carrier on average, %n tone-map slot(s)</source>
        <translation>
            <numerusform>%1 Mbit/s, %2 bits per carrier on average, %n tone-map slot</numerusform>
            <numerusform>%1 Mbit/s, %2 bits per carrier on average, %n tone-map slots</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Read in %n exchange(s) with the local adapter.</source>
        <translation>
            <numerusform>Read in %n exchange with the local adapter.</numerusform>
            <numerusform>Read in %n exchanges with the local adapter.</numerusform>
        </translation>
    </message>
</context>
</TS>
