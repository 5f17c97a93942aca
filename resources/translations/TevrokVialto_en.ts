<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Tevrok Vialto -</source>
        <translation>Tevrok Vialto -</translation>
    </message>
    <message>
        <source>- Нет подключения</source>
        <translation>- No connection</translation>
    </message>
    <message>
        <source>ВЫХОД</source>
        <translation>EXIT</translation>
    </message>
</context>
</TS>
