<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
    <context>
        <name>ArcChart</name>
        <message>
            <source>Весь график</source>
            <translation>Whole chart</translation>
        </message>
        <message>
            <source>Нет значений для графика</source>
            <translation>No values to chart</translation>
        </message>
        <message>
            <source>низкий заряд</source>
            <translation>low charge</translation>
        </message>
        <message>
            <source>ошибка датчика</source>
            <translation>sensor error</translation>
        </message>
        <message>
            <source>°C</source>
            <translation>°C</translation>
        </message>
        <message>
            <source>Диапазон %1: %2 °C</source>
            <translation>Range %1: %2 °C</translation>
        </message>
        <message>
            <source>Сессия %1</source>
            <translation>Session %1</translation>
        </message>
    </context>
    <context>
        <name>ArcView</name>
        <message>
            <source>
АРХИВ
</source>
            <translation>
ARCHIVE
</translation>
        </message>
        <message>
            <source>Сес.	 Дата время		T,°C	Наруш.
</source>
            <translation>Sess.	 Date time		T,°C	Viol.
</translation>
        </message>
        <message>
            <source>АРХИВ</source>
            <translation>ARCHIVE</translation>
        </message>
        <message>
            <source>%1_значений_(%2_страниц)</source>
            <translation>%1_values_(%2_pages)</translation>
        </message>
        <message>
            <source>№ сессии</source>
            <translation>Session No</translation>
        </message>
        <message>
            <source>Дата время</source>
            <translation>Date time</translation>
        </message>
        <message>
            <source>Нарушения</source>
            <translation>Violations</translation>
        </message>
        <message>
            <source>Температура,°C</source>
            <translation>Temperature,°C</translation>
        </message>
        <message>
            <source>ГРАФИК ТЕМПЕРАТУРЫ</source>
            <translation>TEMPERATURE CHART</translation>
        </message>
        <message>
            <source>Значений с нарушением нет</source>
            <translation>No values with violations</translation>
        </message>
    </context>
    <context>
        <name>ArcViewTable</name>
        <message>
            <source>ошибка</source>
            <translation>error</translation>
        </message>
        <message>
            <source>низкий заряд</source>
            <translation>low charge</translation>
        </message>
        <message>
            <source>Да</source>
            <translation>Yes</translation>
        </message>
        <message>
            <source>Нет</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Сессия</source>
            <translation>Session</translation>
        </message>
        <message>
            <source>Дата и время</source>
            <translation>Date time</translation>
        </message>
        <message>
            <source>Температура, °C</source>
            <translation>Temperature,°C</translation>
        </message>
        <message>
            <source>Нарушения</source>
            <translation>Violations</translation>
        </message>
    </context>
    <context>
        <name>AuditPage</name>
        <message>
            <source>Заводской номер:</source>
            <translation>Serial number:</translation>
        </message>
        <message>
            <source>Событие:</source>
            <translation>Event:</translation>
        </message>
        <message>
            <source>все</source>
            <translation>all</translation>
        </message>
        <message>
            <source>с</source>
            <translation>from</translation>
        </message>
        <message>
            <source>по</source>
            <translation>to</translation>
        </message>
        <message>
            <source>НАЙТИ</source>
            <translation>SEARCH</translation>
        </message>
        <message>
            <source>ПРОВЕРИТЬ</source>
            <translation>VERIFY</translation>
        </message>
        <message>
            <source>ЭКСПОРТ CSV</source>
            <translation>EXPORT CSV</translation>
        </message>
        <message>
            <source>№</source>
            <translation>No.</translation>
        </message>
        <message>
            <source>Время (UTC)</source>
            <translation>Time (UTC)</translation>
        </message>
        <message>
            <source>Время (местное)</source>
            <translation>Time (local)</translation>
        </message>
        <message>
            <source>Пользователь</source>
            <translation>User</translation>
        </message>
        <message>
            <source>Компьютер</source>
            <translation>Computer</translation>
        </message>
        <message>
            <source>Событие</source>
            <translation>Event</translation>
        </message>
        <message>
            <source>Прибор</source>
            <translation>Logger</translation>
        </message>
        <message>
            <source>Подробности</source>
            <translation>Details</translation>
        </message>
        <message>
            <source>Хэш</source>
            <translation>Hash</translation>
        </message>
        <message>
            <source>Библиотека недоступна: %1</source>
            <translation>The library is not available: %1</translation>
        </message>
        <message>
            <source>без изменений</source>
            <translation>no change</translation>
        </message>
        <message>
            <source>Библиотека цела</source>
            <translation>The library is intact</translation>
        </message>
        <message>
            <source>Библиотека повреждена:</source>
            <translation>The library is damaged:</translation>
        </message>
        <message>
            <source>Голова журнала: %1</source>
            <translation>Audit trail head: %1</translation>
        </message>
        <message>
            <source>Файл для сохранения журнала</source>
            <translation>File to save the audit trail to</translation>
        </message>
        <message>
            <source>Таблица CSV (*.csv)</source>
            <translation>CSV table (*.csv)</translation>
        </message>
        <message>
            <source>Файл не записан: %1</source>
            <translation>Nothing written: %1</translation>
        </message>
        <message>
            <source>Файл не записан: журнал библиотеки не принял запись об экспорте: %1</source>
            <translation>Nothing written: the library's audit trail did not take the export's record: %1</translation>
        </message>
        <message>
            <source>Строки журнала (%1) сохранены в файл %2</source>
            <translation>%1 audit trail rows saved to %2</translation>
        </message>
        <message>
            <source>Файл %1 не записан: %2. Журнал библиотеки не принял запись об этом: %3</source>
            <translation>%1 was not written: %2. The library's audit trail did not take a record of that either: %3</translation>
        </message>
        <message>
            <source>Файл %1 не записан: %2</source>
            <translation>%1 was not written: %2</translation>
        </message>
        <message>
            <source>Чтение библиотеки…</source>
            <translation>Reading the library…</translation>
        </message>
        <message>
            <source>Проверка библиотеки…</source>
            <translation>Checking the library…</translation>
        </message>
        <message>
            <source>ПОДПИСАТЬ ПРОВЕРКУ</source>
            <translation>SIGN A REVIEW</translation>
        </message>
        <message>
            <source>журнал: строки поиска</source>
            <translation>audit trail: the rows found</translation>
        </message>
        <message>
            <source>Подпись проверки журнала…</source>
            <translation>Signing the audit trail review…</translation>
        </message>
    </context>
    <context>
        <name>AuditReview</name>
        <message>
            <source>все строки</source>
            <translation>all rows</translation>
        </message>
        <message>
            <source>нет</source>
            <translation>none</translation>
        </message>
        <message>
            <source>%1 (с %2 по %3)</source>
            <translation>%1 (%2 to %3)</translation>
        </message>
        <message>
            <source>№</source>
            <translation>No.</translation>
        </message>
        <message>
            <source>Время (UTC)</source>
            <translation>Time (UTC)</translation>
        </message>
        <message>
            <source>Пользователь</source>
            <translation>User</translation>
        </message>
        <message>
            <source>Компьютер</source>
            <translation>Computer</translation>
        </message>
        <message>
            <source>Событие</source>
            <translation>Event</translation>
        </message>
        <message>
            <source>Номер</source>
            <translation>Serial</translation>
        </message>
        <message>
            <source>Изменения (было -&gt; стало)</source>
            <translation>Changes (old -&gt; new)</translation>
        </message>
        <message>
            <source>Хеш</source>
            <translation>Hash</translation>
        </message>
        <message>
            <source>ПРОВЕРКА ЖУРНАЛА БИБЛИОТЕКИ</source>
            <translation>AUDIT TRAIL REVIEW</translation>
        </message>
        <message>
            <source>Библиотека</source>
            <translation>Library</translation>
        </message>
        <message>
            <source>Отбор</source>
            <translation>Filters</translation>
        </message>
        <message>
            <source>Последняя строка журнала</source>
            <translation>Head of the trail</translation>
        </message>
        <message>
            <source>Цепочка журнала</source>
            <translation>Chain of the trail</translation>
        </message>
        <message>
            <source>цел</source>
            <translation>intact</translation>
        </message>
        <message>
            <source>Строк</source>
            <translation>Rows</translation>
        </message>
    </context>
    <context>
        <name>AuditedOutput</name>
        <message>
            <source>ошибка записи</source>
            <translation>write error</translation>
        </message>
    </context>
    <context>
        <name>CommandLine</name>
        <message>
            <source>Настройка регистраторов температуры Tevrok-Vialto, загрузка их архива и отчёты.
Поднесите регистратор к бесконтактному считывателю PC/SC или подключите его по USB.</source>
            <translation>Configures Tevrok-Vialto temperature data loggers, downloads their archive and writes reports.
Hold a logger to a contactless PC/SC reader or plug it in over USB.</translation>
        </message>
        <message>
            <source>Показать эту справку и выйти.</source>
            <translation>Show this help and exit.</translation>
        </message>
        <message>
            <source>Показать версию программы и выйти.</source>
            <translation>Show the program's version and exit.</translation>
        </message>
        <message>
            <source>Сохранённый файл регистратора (SETTINGS.BIN или ARCHIVE.BIN): показать его только для чтения.</source>
            <translation>A saved logger file (SETTINGS.BIN or ARCHIVE.BIN) to show read-only.</translation>
        </message>
        <message>
            <source>Программа открывает только один файл: %1</source>
            <translation>The program opens one file only: %1</translation>
        </message>
    </context>
    <context>
        <name>ConfigurationRecord</name>
        <message>
            <source>идёт</source>
            <translation>in progress</translation>
        </message>
        <message>
            <source>Серия</source>
            <translation>Series</translation>
        </message>
        <message>
            <source>Шаблон</source>
            <translation>Template</translation>
        </message>
        <message>
            <source>значения редактора</source>
            <translation>values of the editor</translation>
        </message>
        <message>
            <source>SHA-256 шаблона</source>
            <translation>Template SHA-256</translation>
        </message>
        <message>
            <source>Модель шаблона</source>
            <translation>Template model</translation>
        </message>
        <message>
            <source>Пользователь</source>
            <translation>User</translation>
        </message>
        <message>
            <source>Компьютер</source>
            <translation>Computer</translation>
        </message>
        <message>
            <source>Начало</source>
            <translation>Started</translation>
        </message>
        <message>
            <source>Окончание</source>
            <translation>Ended</translation>
        </message>
        <message>
            <source>Настроено</source>
            <translation>Configured</translation>
        </message>
        <message>
            <source>Отказов</source>
            <translation>Refused</translation>
        </message>
        <message>
            <source>Сбоев</source>
            <translation>Failed</translation>
        </message>
        <message>
            <source>ЖУРНАЛ НАСТРОЙКИ</source>
            <translation>CONFIGURATION RECORD</translation>
        </message>
        <message>
            <source>ЗАПИСАННЫЕ НАСТРОЙКИ</source>
            <translation>SETTINGS WRITTEN</translation>
        </message>
        <message>
            <source>Параметр</source>
            <translation>Key</translation>
        </message>
        <message>
            <source>Значение</source>
            <translation>Value</translation>
        </message>
        <message>
            <source>ТЕРМОРЕГИСТРАТОРЫ</source>
            <translation>DATALOGGERS</translation>
        </message>
        <message>
            <source>№</source>
            <translation>No.</translation>
        </message>
        <message>
            <source>Заводской номер</source>
            <translation>Serial number</translation>
        </message>
        <message>
            <source>Модель</source>
            <translation>Model</translation>
        </message>
        <message>
            <source>Результат</source>
            <translation>Result</translation>
        </message>
        <message>
            <source>Причина</source>
            <translation>Reason</translation>
        </message>
        <message>
            <source>Время</source>
            <translation>Time</translation>
        </message>
        <message>
            <source>Секунд</source>
            <translation>Seconds</translation>
        </message>
        <message>
            <source>Журнал настройки нельзя подписать: %1</source>
            <translation>The configuration record cannot be signed: %1</translation>
        </message>
    </context>
    <context>
        <name>ConfigureTool</name>
        <message>
            <source>Настраивает серию логгеров Tevrok-Vialto по шаблону (*.tpl), один за другим: ждёт логгер
на считывателе (или том логгера USB), устанавливает его часы, записывает настройки,
после перезапуска читает их и сравнивает с записанными. Настроенный логгер, логгер другой
модели и логгер, уже настроенный в этой серии, не трогает. Строка на каждый логгер;
каждая запись и каждый отказ — запись аудита в библиотеке. Ctrl+C завершает серию после
логгера в руках.
Код выхода 0: все логгеры настроены; 1: был отказ или сбой; 2: ошибка в командной строке
или шаблон непригоден; 4: библиотеку не открыть или в неё не записать.</source>
            <translation>Configures a series of Tevrok-Vialto loggers from a template (*.tpl), one after another: waits
for a logger on the reader (or a USB logger's volume), sets its clock, writes the settings,
reads them back after its restart and compares them with what was written. A configured
logger, a logger of another model and one configured earlier in this series are left
untouched. One line per logger; each write and each refusal is an audit row of the library.
Ctrl+C ends the series after the logger in hand.
Exit status 0: every logger configured; 1: one was refused or failed; 2: command line error
or unusable template; 4: the library cannot be opened or written.</translation>
        </message>
        <message>
            <source>Файл шаблона (*.tpl).</source>
            <translation>Template file (*.tpl).</translation>
        </message>
        <message>
            <source>Считыватель; по умолчанию первый, который назовёт служба pcscd.</source>
            <translation>Reader; by default the first one pcscd lists.</translation>
        </message>
        <message>
            <source>Закончить после N логгеров.</source>
            <translation>Stop after N loggers.</translation>
        </message>
        <message>
            <source>Строка JSON на каждый логгер.</source>
            <translation>One JSON line per logger.</translation>
        </message>
        <message>
            <source>Библиотека для записей аудита; по умолчанию библиотека программы.</source>
            <translation>Library for the audit rows; by default the program's library.</translation>
        </message>
        <message>
            <source>лишние аргументы: %1</source>
            <translation>unexpected arguments: %1</translation>
        </message>
        <message>
            <source>нужен --template FILE</source>
            <translation>--template FILE is required</translation>
        </message>
        <message>
            <source>--count: целое число от 1</source>
            <translation>--count: a whole number from 1</translation>
        </message>
        <message>
            <source>Поднесите логгеры к считывателю %1 или подключите их по USB; Ctrl+C завершает серию.</source>
            <translation>Hold the loggers to the reader %1 or plug them in over USB; Ctrl+C ends the series.</translation>
        </message>
        <message>
            <source>служба смарт-карт pcscd отказала этому пользователю в доступе к считывателю</source>
            <translation>the smart-card service pcscd refused this user access to the reader</translation>
        </message>
        <message>
            <source>Серия завершается после логгера в руках.</source>
            <translation>The series ends after the logger in hand.</translation>
        </message>
        <message>
            <source>запись аудита не сохранена: %1</source>
            <translation>audit row not stored: %1</translation>
        </message>
        <message>
            <source>%1 с</source>
            <translation>%1 s</translation>
        </message>
        <message>
            <source>Настроено: %1, отказов: %2, сбоев: %3.</source>
            <translation>Configured: %1, refused: %2, failed: %3.</translation>
        </message>
    </context>
    <context>
        <name>HistoryPage</name>
        <message>
            <source>СФОРМИРОВАТЬ ОТЧЁТ</source>
            <translation>GET A REPORT</translation>
        </message>
        <message>
            <source>НАЗАД</source>
            <translation>BACK</translation>
        </message>
        <message>
            <source>Прибор %1: все значения из загрузок в библиотеке, %2</source>
            <translation>Logger %1: all values of its downloads in the library, %2</translation>
        </message>
        <message>
            <source>загрузка %1 не читается</source>
            <translation>download %1 cannot be read</translation>
        </message>
        <message>
            <source>Файл для сохранения отчёта</source>
            <translation>File to save the report</translation>
        </message>
        <message>
            <source>Текстовый файл (*.txt)</source>
            <translation>Text file (*.txt)</translation>
        </message>
        <message>
            <source>Отчёт не создан: %1</source>
            <translation>The report was not made: %1</translation>
        </message>
        <message>
            <source>в библиотеке нет загрузок прибора %1</source>
            <translation>the library holds no downloads of logger %1</translation>
        </message>
        <message>
            <source>Прибор %1: чтение библиотеки…</source>
            <translation>Logger %1: reading the library…</translation>
        </message>
    </context>
    <context>
        <name>InspectTool</name>
        <message>
            <source>Выводит в JSON, что хранит файл логгера Tevrok-Vialto (SETTINGS.BIN, ARCHIVE.BIN или
область блоков из 131584 байт). Код выхода 0: файл исправен; 1: файл отклонён (также
папка, FIFO, устройство или сокет, отклонённые без открытия); 2: ошибка в командной
строке; 4: указанную библиотеку не открыть или не прочитать.</source>
            <translation>Prints what a Tevrok-Vialto logger file holds (SETTINGS.BIN, ARCHIVE.BIN or a bare
131584-byte block area) as JSON. Exit code 0: good file; 1: refused file (also a folder,
FIFO, device or socket, refused without opening it); 2: usage error;
4: the library given cannot be opened or read.</translation>
        </message>
        <message>
            <source>Код модели для области блоков: 1, 2, 3 (USB) или 11, 12, 13 (NFC).</source>
            <translation>Model code of a bare block area: 1, 2, 3 (USB) or 11, 12, 13 (NFC).</translation>
        </message>
        <message>
            <source>Также сказать, хранит ли файл библиотека логгеров (sqlite:PATH или URI PostgreSQL).</source>
            <translation>Also say whether the logger library (sqlite:PATH or a PostgreSQL URI) holds the file.</translation>
        </message>
        <message>
            <source>Файл логгера.</source>
            <translation>The logger file to inspect.</translation>
        </message>
        <message>
            <source>нужен ровно один файл</source>
            <translation>exactly one file is needed</translation>
        </message>
        <message>
            <source>нет модели логгера с архивом и кодом "%1"</source>
            <translation>no logger model keeps an archive under code "%1"</translation>
        </message>
        <message>
            <source>%1: только область блоков; какая модель её записала, скажет --model</source>
            <translation>%1 is a bare block area; say which model wrote it with --model</translation>
        </message>
        <message>
            <source>%1: модель названа в заголовке файла; --model только для области блоков</source>
            <translation>%1 names its model in its header; --model is only for a bare block area</translation>
        </message>
    </context>
    <context>
        <name>Language</name>
        <message>
            <source>русский</source>
            <translation>English</translation>
        </message>
    </context>
    <context>
        <name>LibraryPage</name>
        <message>
            <source>Заводской номер:</source>
            <translation>Serial number:</translation>
        </message>
        <message>
            <source>с</source>
            <translation>from</translation>
        </message>
        <message>
            <source>по</source>
            <translation>to</translation>
        </message>
        <message>
            <source>только с нарушениями</source>
            <translation>violations only</translation>
        </message>
        <message>
            <source>НАЙТИ</source>
            <translation>SEARCH</translation>
        </message>
        <message>
            <source>ОТКРЫТЬ</source>
            <translation>OPEN</translation>
        </message>
        <message>
            <source>Заводской номер</source>
            <translation>Serial number</translation>
        </message>
        <message>
            <source>Модель</source>
            <translation>Model</translation>
        </message>
        <message>
            <source>Последняя загрузка</source>
            <translation>Last download</translation>
        </message>
        <message>
            <source>Загрузок</source>
            <translation>Downloads</translation>
        </message>
        <message>
            <source>Нарушения</source>
            <translation>Violations</translation>
        </message>
        <message>
            <source>Сохранено</source>
            <translation>Stored</translation>
        </message>
        <message>
            <source>Время прибора</source>
            <translation>Device time</translation>
        </message>
        <message>
            <source>Сессий</source>
            <translation>Sessions</translation>
        </message>
        <message>
            <source>Значений</source>
            <translation>Values</translation>
        </message>
        <message>
            <source>Первое значение</source>
            <translation>First value</translation>
        </message>
        <message>
            <source>Последнее значение</source>
            <translation>Last value</translation>
        </message>
        <message>
            <source>Tмин,°C</source>
            <translation>Tmin,°C</translation>
        </message>
        <message>
            <source>Tмакс,°C</source>
            <translation>Tmax,°C</translation>
        </message>
        <message>
            <source>Рабочее место</source>
            <translation>Workstation</translation>
        </message>
        <message>
            <source>Пользователь</source>
            <translation>User</translation>
        </message>
        <message>
            <source>Библиотека недоступна: %1</source>
            <translation>The library is not available: %1</translation>
        </message>
        <message>
            <source>Да</source>
            <translation>Yes</translation>
        </message>
        <message>
            <source>Нет</source>
            <translation>No</translation>
        </message>
        <message>
            <source>ВСЕ ЗНАЧЕНИЯ ПРИБОРА</source>
            <translation>ALL VALUES OF THE LOGGER</translation>
        </message>
        <message>
            <source>ЗАГРУЗКИ</source>
            <translation>DOWNLOADS</translation>
        </message>
        <message>
            <source>ЖУРНАЛ</source>
            <translation>AUDIT TRAIL</translation>
        </message>
        <message>
            <source>Чтение библиотеки…</source>
            <translation>Reading the library…</translation>
        </message>
        <message>
            <source>Библиотека пока пуста. Здесь появятся загрузки приборов: каждая загрузка архива по NFC, каждый подключённый USB-прибор и файлы, добавленные командой "tevrok-vialto-library import".</source>
            <translation>The library is empty so far. Logger downloads will appear here: every archive downloaded over NFC, every USB logger attached and the files added with "tevrok-vialto-library import".</translation>
        </message>
        <message>
            <source>Выберите загрузку в списке</source>
            <translation>Select a download in the list</translation>
        </message>
        <message>
            <source>Выберите прибор в верхнем списке</source>
            <translation>Select a logger in the upper list</translation>
        </message>
        <message>
            <source>ОТЧЁТЫ</source>
            <translation>REPORTS</translation>
        </message>
    </context>
    <context>
        <name>LibraryRecorder</name>
        <message>
            <source>Библиотека недоступна: %1</source>
            <translation>The library is not available: %1</translation>
        </message>
        <message>
            <source>Загрузка не сохранена в библиотеке (данные остались в окне): %1</source>
            <translation>The download is not stored in the library (its data stay in the window): %1</translation>
        </message>
        <message>
            <source>Событие не записано в журнал: %1</source>
            <translation>The event is not written to the audit trail: %1</translation>
        </message>
        <message>
            <source>библиотека не может записать отчёт: %1</source>
            <translation>the library cannot record the report: %1</translation>
        </message>
        <message>
            <source>Библиотека открывается…</source>
            <translation>The library is opening…</translation>
        </message>
    </context>
    <context>
        <name>LibraryTool</name>
        <message>
            <source>нужна команда</source>
            <translation>a command is needed</translation>
        </message>
        <message>
            <source>нет команды "%1"</source>
            <translation>no command "%1"</translation>
        </message>
        <message>
            <source>%1 нужен один номер загрузки</source>
            <translation>%1 needs one download number</translation>
        </message>
        <message>
            <source>audit --csv нужен один FILE</source>
            <translation>audit --csv needs one FILE</translation>
        </message>
        <message>
            <source>%1 не принимает аргументов</source>
            <translation>%1 takes no arguments</translation>
        </message>
        <message>
            <source>ничего не записано: %1</source>
            <translation>nothing written: %1</translation>
        </message>
        <message>
            <source> (и в журнал эта ошибка не попала: %1)</source>
            <translation> (and the failure is not in the trail: %1)</translation>
        </message>
        <message>
            <source>по загрузке %1 нет отчёта: %2</source>
            <translation>download %1 gives no report: %2</translation>
        </message>
        <message>
            <source>в ней только настройки</source>
            <translation>it holds settings only</translation>
        </message>
        <message>
            <source>--report DIR указывают без --out и --csv</source>
            <translation>--report DIR goes without --out and --csv</translation>
        </message>
        <message>
            <source>export нужен --out FILE или --report DIR</source>
            <translation>export needs --out FILE or --report DIR</translation>
        </message>
        <message>
            <source>папки "%1" нет</source>
            <translation>the folder "%1" does not exist</translation>
        </message>
        <message>
            <source>в загрузке %1 нет значений</source>
            <translation>download %1 holds no values</translation>
        </message>
        <message>
            <source>папка в папке (её импортирует --recursive)</source>
            <translation>a folder inside the folder (--recursive imports it)</translation>
        </message>
        <message>
            <source>ссылка в никуда</source>
            <translation>a link to nothing</translation>
        </message>
        <message>
            <source>import нужен хотя бы один файл или папка</source>
            <translation>import needs at least one file or folder</translation>
        </message>
        <message>
            <source>%1: не сохранён: %2</source>
            <translation>%1: not stored: %2</translation>
        </message>
        <message>
            <source>%1: загрузка %2
</source>
            <translation>%1: download %2
</translation>
        </message>
        <message>
            <source>%1: пропущен: %2
</source>
            <translation>%1: skipped: %2
</translation>
        </message>
        <message>
            <source>--event принимает одно из: %1, а не "%2"</source>
            <translation>--event takes one of: %1, not "%2"</translation>
        </message>
        <message>
            <source>cmsutil (libnss3-tools) не запускается: %1</source>
            <translation>cmsutil (libnss3-tools) cannot be run: %1</translation>
        </message>
        <message>
            <source>cmsutil не завершился</source>
            <translation>cmsutil did not finish</translation>
        </message>
        <message>
            <source>контрольная точка — не сообщение CMS</source>
            <translation>the checkpoint is no CMS message</translation>
        </message>
        <message>
            <source>в контрольной точке должна быть ровно одна подпись</source>
            <translation>the checkpoint must carry exactly one signature</translation>
        </message>
        <message>
            <source>подпись контрольной точки недействительна: её изменили или подделали</source>
            <translation>the checkpoint's signature is not valid: it was changed or forged</translation>
        </message>
        <message>
            <source>в tevrok-vialto-report.ini нет подписи [signing]: контрольную точку нужно подписать</source>
            <translation>no [signing] identity in tevrok-vialto-report.ini: a checkpoint must be signed</translation>
        </message>
        <message>
            <source>cmsutil не записал подпись</source>
            <translation>cmsutil wrote no signature</translation>
        </message>
        <message>
            <source>подписавшему контрольную точку (сертификат SHA-256 %1) здесь не доверяют</source>
            <translation>the checkpoint's signer (certificate SHA-256 %1) is not trusted here</translation>
        </message>
        <message>
            <source>неизвестен</source>
            <translation>unknown</translation>
        </message>
        <message>
            <source>в контрольной точке нет строки head</source>
            <translation>the checkpoint names no head</translation>
        </message>
        <message>
            <source>--expect ждёт SEQ:HASH, как verify печатает его после "head"</source>
            <translation>--expect takes SEQ:HASH as verify prints it after "head"</translation>
        </message>
        <message>
            <source>библиотека цела</source>
            <translation>the library is intact</translation>
        </message>
        <message>
            <source>checkpoint нужен --out FILE</source>
            <translation>checkpoint needs --out FILE</translation>
        </message>
        <message>
            <source>Библиотека логгеров: каждая загрузка хранится, находится и попадает в журнал.
Команды: list [--serial S] [--from DATE] [--to DATE] [--violations] | show ID |
export ID --out FILE [--csv] | export ID --report DIR | import [--recursive] PATH... |
verify [--expect SEQ:HASH | --checkpoint FILE] | checkpoint --out FILE |
audit [--serial S] [--from DATE] [--to DATE] [--event KIND] [--csv FILE |
--report DIR [--nickname NICK] [--nss-database DB] [--password-stdin]] |
reports [--serial S] [--waiting MEANING]
Код выхода 0: готово; 1: файл отклонён или библиотека не цела; 2: ошибка в командной
строке; 3: вывод не записан или его место отклонено; 4: библиотеку не открыть,
не прочитать или в неё не записать (или её нет).</source>
            <translation>The logger library: every download kept, searchable and audited.
Commands: list [--serial S] [--from DATE] [--to DATE] [--violations] | show ID |
export ID --out FILE [--csv] | export ID --report DIR | import [--recursive] PATH... |
verify [--expect SEQ:HASH | --checkpoint FILE] | checkpoint --out FILE |
audit [--serial S] [--from DATE] [--to DATE] [--event KIND] [--csv FILE |
--report DIR [--nickname NICK] [--nss-database DB] [--password-stdin]] |
reports [--serial S] [--waiting MEANING]
Exit code 0: done; 1: a file refused or the library not intact; 2: usage error;
3: an output could not be written or was refused; 4: the library could not be
opened, read or written (or there is none).</translation>
        </message>
        <message>
            <source>list, show, export, import, verify, checkpoint, audit или reports.</source>
            <translation>list, show, export, import, verify, checkpoint, audit or reports.</translation>
        </message>
        <message>
            <source>нет подписей</source>
            <translation>no signatures</translation>
        </message>
        <message>
            <source>подписан полностью</source>
            <translation>complete</translation>
        </message>
        <message>
            <source>ждёт: %1</source>
            <translation>waits for: %1</translation>
        </message>
        <message>
            <source>--waiting принимает одно из: %1, а не "%2"</source>
            <translation>--waiting takes one of: %1, not "%2"</translation>
        </message>
        <message>
            <source>%1: файл уже есть</source>
            <translation>%1: the file already exists</translation>
        </message>
        <message>
            <source>Пароль ключа для подписи проверки журнала: </source>
            <translation>Password of the key to sign the audit trail review: </translation>
        </message>
        <message>
            <source>нет терминала, чтобы спросить пароль ключа: передайте его с --password-stdin</source>
            <translation>no terminal to ask for the key's password: give it with --password-stdin</translation>
        </message>
        <message>
            <source>Проверка журнала подписана (%1): %2
</source>
            <translation>Audit trail review signed (%1): %2
</translation>
        </message>
    </context>
    <context>
        <name>LoggerFile</name>
        <message>
            <source>слишком короткий: %1 байт, нет даже префикса модели</source>
            <translation>too short: %1 bytes, not even the model prefix</translation>
        </message>
        <message>
            <source>слишком короткий: %1 байт, а заголовку модели %2 нужно %3</source>
            <translation>too short: %1 bytes, the header of model %2 needs %3</translation>
        </message>
        <message>
            <source>не файл логгера (первые байты: %1)</source>
            <translation>not a logger file (first bytes: %1)</translation>
        </message>
        <message>
            <source>испорчен заголовок: записана контрольная сумма %1, вычислена %2</source>
            <translation>bad header CRC: stored %1, computed %2</translation>
        </message>
        <message>
            <source>слишком длинный: %1 байт, в ARCHIVE.BIN их %2, и сохранённой загрузки NFC за ними нет</source>
            <translation>too long: %1 bytes, an ARCHIVE.BIN has %2 and no saved NFC download follows</translation>
        </message>
        <message>
            <source>устройство отказало после %1 байт</source>
            <translation>the device failed after %1 bytes</translation>
        </message>
        <message>
            <source>%1 байт после блоков архива не составляют целой сохранённой загрузки NFC</source>
            <translation>%1 bytes after the archive blocks that are no intact saved NFC download</translation>
        </message>
        <message>
            <source>не читается</source>
            <translation>cannot be read</translation>
        </message>
        <message>
            <source>папка, а не файл</source>
            <translation>a folder, not a file</translation>
        </message>
        <message>
            <source>FIFO (именованный канал), а не файл</source>
            <translation>a FIFO (named pipe), not a file</translation>
        </message>
        <message>
            <source>сокет, а не файл</source>
            <translation>a socket, not a file</translation>
        </message>
        <message>
            <source>устройство, а не файл</source>
            <translation>a device, not a file</translation>
        </message>
        <message>
            <source>не обычный файл</source>
            <translation>not a regular file</translation>
        </message>
        <message>
            <source>нет такого файла</source>
            <translation>no such file</translation>
        </message>
        <message>
            <source>не читается: нет прав на чтение</source>
            <translation>cannot be read: permission denied</translation>
        </message>
        <message>
            <source>не читается: %1</source>
            <translation>cannot be read: %1</translation>
        </message>
    </context>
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
        <message>
            <source>- Накопитель "</source>
            <translation>- Mass storage "</translation>
        </message>
        <message>
            <source>- NFC считыватель </source>
            <translation>- NFC reader </translation>
        </message>
        <message>
            <source>- Нет доступа к считывателю</source>
            <translation>- No access to the reader</translation>
        </message>
        <message>
            <source>Служба смарт-карт pcscd отказала этому пользователю в доступе к считывателю.
В локальном сеансе рабочего стола доступ есть у активного пользователя. Для удалённого сеанса (SSH, удалённый рабочий стол) или сеанса без экрана администратор должен разрешить действия org.debian.pcsc-lite.access_pcsc и org.debian.pcsc-lite.access_card правилом polkit (man tevrok-vialto).</source>
            <translation>The smart-card service pcscd refused this user access to the reader.
In a local desktop session the active user has access. For a remote session (SSH, remote desktop) or a session without a screen an administrator must allow the actions org.debian.pcsc-lite.access_pcsc and org.debian.pcsc-lite.access_card with a polkit rule (man tevrok-vialto).</translation>
        </message>
        <message>
            <source>- Файл "</source>
            <translation>- File "</translation>
        </message>
        <message>
            <source>ЗАКРЫТЬ ФАЙЛ</source>
            <translation>CLOSE FILE</translation>
        </message>
        <message>
            <source>Ошибка</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>Файл "%1" не открыт: %2</source>
            <translation>The file "%1" was not opened: %2</translation>
        </message>
        <message>
            <source>БИБЛИОТЕКА</source>
            <translation>LIBRARY</translation>
        </message>
        <message>
            <source>Загрузка из библиотеки не открыта: %1</source>
            <translation>The library download is not opened: %1</translation>
        </message>
        <message>
            <source>Значения прибора не получены из библиотеки: %1</source>
            <translation>The logger's values are not read from the library: %1</translation>
        </message>
    </context>
    <context>
        <name>ModbusClient</name>
        <message>
            <source>Успешно</source>
            <translation>Successfully</translation>
        </message>
        <message>
            <source>Функция не поддерживается</source>
            <translation>Function not supported</translation>
        </message>
        <message>
            <source>Неверный адрес данных</source>
            <translation>Invalid data address</translation>
        </message>
        <message>
            <source>Неверное значение данных</source>
            <translation>Invalid data value</translation>
        </message>
        <message>
            <source>Неисправимая ошибка прибора</source>
            <translation>Fatal device error</translation>
        </message>
        <message>
            <source>Не закончена обработка запроса</source>
            <translation>Request processing not finished</translation>
        </message>
        <message>
            <source>Сервер (slave) занят</source>
            <translation>Slave is busy</translation>
        </message>
        <message>
            <source>Ошибка</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>Ошибка: неверный тип блока или ошибка в данных</source>
            <translation>wrong block type or data error</translation>
        </message>
        <message>
            <source>Ошибка доступа, неверный пароль</source>
            <translation>Access error, wrong password</translation>
        </message>
        <message>
            <source>Шлюз: путь не доступен</source>
            <translation>Gateway: path not available</translation>
        </message>
        <message>
            <source>Шлюз: устройство не отвечает</source>
            <translation>Gateway: device not responding</translation>
        </message>
        <message>
            <source>Ошибка TCP/IP-сокета</source>
            <translation>TCP/IP socket error</translation>
        </message>
        <message>
            <source>Ошибка (TCP/IP-сокет): нет ответа</source>
            <translation>TCP/IP socket error: no response</translation>
        </message>
        <message>
            <source>Ошибка (TCP/IP-сокет): ошибка записи</source>
            <translation>TCP/IP socket error:write error</translation>
        </message>
        <message>
            <source>Таймаут подключения</source>
            <translation>Connection timeout</translation>
        </message>
        <message>
            <source>Ошибка при открытии COM-порта</source>
            <translation>Error opening COM port</translation>
        </message>
        <message>
            <source>Ошибка записи данных в порт</source>
            <translation>Error writing data to port</translation>
        </message>
        <message>
            <source>Ошибка Modbus: Ошибка приема кадра</source>
            <translation>Modbus error: Receive frame error</translation>
        </message>
        <message>
            <source>Ошибка Modbus: Неверный сетевой адрес в ответе</source>
            <translation>Modbus error: Invalid network address in response</translation>
        </message>
        <message>
            <source>Ошибка Modbus: Неверный номер функции в ответе</source>
            <translation>Modbus error: Invalid function number in response</translation>
        </message>
        <message>
            <source>Ошибка Modbus TCP/IP: Неверный номер транзакции</source>
            <translation>Modbus TCP / IP error: Invalid transaction number</translation>
        </message>
        <message>
            <source>Ошибка Modbus TCP/IP: Неверный ID протокола</source>
            <translation>Modbus TCP / IP Error: Invalid Protocol ID</translation>
        </message>
        <message>
            <source>Ошибка Modbus TCP/IP: Неверная длина ответа</source>
            <translation>Modbus TCP / IP error: Invalid response length</translation>
        </message>
        <message>
            <source>Ошибка Modbus: Неверное содержимое ответа</source>
            <translation>Modbus error: Invalid response content</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Считыватель не найден</source>
            <translation>NTAG read error: Reader not found</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Не удаётся получить статус карты</source>
            <translation>NTAG read error: Unable to get card status</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Не удаётся установить соединение с картой</source>
            <translation>NTAG read error: Unable to connect to card</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Карта не представлена</source>
            <translation>NTAG read error: Card not presented</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Карта не поддерживается</source>
            <translation>NTAG read error: Card not supported</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Ошибка записи данных в считыватель</source>
            <translation>NTAG read error: Error writing data to reader</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Ошибка чтения данных из считывателя</source>
            <translation>NTAG read error: Error reading data from reader</translation>
        </message>
        <message>
            <source>Ошибка чтения NTAG: Ошибка чтения UID</source>
            <translation>NTAG read error: UID read error</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Дата и время</source>
            <translation>Date time</translation>
        </message>
        <message>
            <source>Длительность</source>
            <translation>Duration</translation>
        </message>
        <message>
            <source>Диапазон</source>
            <translation>Range</translation>
        </message>
        <message>
            <source>%1 мин.</source>
            <translation>%1 min.</translation>
        </message>
        <message>
            <source>мин.</source>
            <translation>min.</translation>
        </message>
    </context>
    <context>
        <name>ReaderSelect</name>
        <message>
            <source>Считыватели не найдены</source>
            <translation>No readers found</translation>
        </message>
    </context>
    <context>
        <name>ReaderSelector</name>
        <message>
            <source>Выбрать</source>
            <translation>Select</translation>
        </message>
        <message>
            <source>Выбор NFC-считывателя</source>
            <translation>Selecting an NFC reader</translation>
        </message>
    </context>
    <context>
        <name>ReportTool</name>
        <message>
            <source>нет архива: %1 байт — это только заголовок (SETTINGS.BIN?)</source>
            <translation>no archive: %1 bytes hold only the header (a SETTINGS.BIN?)</translation>
        </message>
        <message>
            <source>Папка для отчётов (она должна существовать).</source>
            <translation>Folder for the reports (it must exist).</translation>
        </message>
        <message>
            <source>Язык отчётов: ru (по умолчанию) или en.</source>
            <translation>Language of the reports: ru (default) or en.</translation>
        </message>
        <message>
            <source>Значения в отчёте: all (все, по умолчанию), violations (с нарушением; логгеры с тревогой и профилем) или none (без них).</source>
            <translation>Values in the report: all (default), violations (alarm and profile loggers) or none.</translation>
        </message>
        <message>
            <source>Писать только отчёт PDF.</source>
            <translation>Write the PDF report only.</translation>
        </message>
        <message>
            <source>Также записать измерения в CSV в FILE.</source>
            <translation>Also write the measurements as CSV to FILE.</translation>
        </message>
        <message>
            <source>Проверить подпись REPORT.pdf и что REPORT.txt (по умолчанию рядом с ним) — названный в нём текстовый отчёт; тогда аргументы — REPORT.pdf [REPORT.txt].</source>
            <translation>Check the signature of REPORT.pdf and that REPORT.txt (default: beside it) is the text report it names; the positional arguments are then REPORT.pdf [REPORT.txt].</translation>
        </message>
        <message>
            <source>Файл логгера.</source>
            <translation>The logger file.</translation>
        </message>
        <message>
            <source>--verify принимает REPORT.pdf и, по желанию, REPORT.txt</source>
            <translation>--verify takes REPORT.pdf and optionally REPORT.txt</translation>
        </message>
        <message>
            <source>нужен ровно один файл логгера</source>
            <translation>exactly one logger file is needed</translation>
        </message>
        <message>
            <source>нужен --out DIR</source>
            <translation>--out DIR is needed</translation>
        </message>
        <message>
            <source>"%1" не папка</source>
            <translation>"%1" is not a folder</translation>
        </message>
        <message>
            <source>папки "%1" нет</source>
            <translation>the folder "%1" does not exist</translation>
        </message>
        <message>
            <source>нет отчётов на языке "%1"</source>
            <translation>no reports in the language "%1"</translation>
        </message>
        <message>
            <source>--values принимает all, violations или none, а не "%1"</source>
            <translation>--values takes all, violations or none, not "%1"</translation>
        </message>
        <message>
            <source>%1: логгер модели %2 не записывает нарушений</source>
            <translation>%1: a logger of model %2 records no violations</translation>
        </message>
        <message>
            <source>не записать: %1</source>
            <translation>cannot be written: %1</translation>
        </message>
        <message>
            <source>%1: не читается</source>
            <translation>%1: cannot be read</translation>
        </message>
        <message>
            <source>%1: это не PDF или он испорчен</source>
            <translation>%1: not a readable PDF</translation>
        </message>
        <message>
            <source>Подписать выданный отчёт REPORT.pdf своим ключом (проверка, утверждение); тогда аргумент — REPORT.pdf, и нужен --meaning.</source>
            <translation>Sign an issued report REPORT.pdf with one's own key (review, approval); the argument is then REPORT.pdf, and --meaning is needed.</translation>
        </message>
        <message>
            <source>Смысл подписи из последовательности подписей (по умолчанию authored, reviewed, approved); допускается только следующая.</source>
            <translation>The signature's meaning from the signing sequence (by default authored, reviewed, approved); only the next one is allowed.</translation>
        </message>
        <message>
            <source>Сертификат подписи в базе NSS (по умолчанию: единственный с ключом).</source>
            <translation>The signing certificate in the NSS database (default: the only one with a key).</translation>
        </message>
        <message>
            <source>База ключей NSS (по умолчанию своя: sql:~/.pki/nssdb).</source>
            <translation>The NSS key database (default: one's own, sql:~/.pki/nssdb).</translation>
        </message>
        <message>
            <source>Пароль ключа — первая строка стандартного ввода, а не с терминала.</source>
            <translation>The key's password is the first line of standard input, not typed at the terminal.</translation>
        </message>
        <message>
            <source>--sign принимает один REPORT.pdf</source>
            <translation>--sign takes one REPORT.pdf</translation>
        </message>
        <message>
            <source>--sign нужен --meaning</source>
            <translation>--sign needs --meaning</translation>
        </message>
        <message>
            <source>Пароль ключа для подписи "%1": </source>
            <translation>Password of the key for the signature "%1": </translation>
        </message>
        <message>
            <source>нет терминала, чтобы спросить пароль ключа: передайте его с --password-stdin</source>
            <translation>no terminal to ask for the key's password: give it with --password-stdin</translation>
        </message>
        <message>
            <source>Отчёт подписан (%1): %2</source>
            <translation>The report is signed (%1): %2</translation>
        </message>
        <message>
            <source>Пишет в DIR текстовый отчёт и защищённый отчёт PDF по ARCHIVE.BIN логгера Tevrok-Vialto
(логгера USB или загрузки NFC, сохранённой программой), как кнопка отчёта программы,
и по желанию измерения в CSV. Последняя строка говорит, подписан ли отчёт PDF.
С --verify вместо этого проверяет подпись отчёта PDF и его текстовый отчёт.
Отчёт или CSV никогда не пишется поверх файла логгера, файлов библиотеки, другого
вывода того же запуска, папки, устройства, FIFO или сокета. С --library каждый вывод
записывается в библиотеку до того, как он написан.
Код выхода 0: отчёты написаны или проверка прошла; 1: файл отклонён или не читается;
2: ошибка в командной строке; 3: отчёт не записан (или не подписан), или его место
отклонено; 4: PDF не подписан; 5: подпись недействительна; 6: после подписи добавлены
байты; 7: текстового отчёта нет, или он не тот, что назван в PDF; 8: в указанной
библиотеке нет записи об отчёте; 9: указанную библиотеку не открыть или в неё не
записать; 10: подпись, которой это место не доверяет, или выданная не программой;
11: подписи не в порядке последовательности подписей или один подписант дважды;
12: после первой подписи изменена страница, а не только добавлена подпись.
С --sign добавляет к выданному отчёту подпись со смыслом --meaning ключом из своей базы
NSS; пароль ключа спрашивается при каждой подписи.</source>
            <translation>Writes the text report and the protected PDF report of a Tevrok-Vialto logger's
ARCHIVE.BIN (a USB logger's, or an NFC download saved by the application) into
DIR, as the application's report button does, and optionally the measurements as CSV.
The last line says whether the PDF report is signed.
With --verify, checks the signature of a PDF report and its text report instead.
A report or CSV file is never written over the logger file, the library's files,
another output of the run, a folder, a device, a FIFO or a socket. With --library,
each output is recorded there before it is written.
Exit code 0: reports written, or the check holds; 1: refused or unreadable file;
2: usage error; 3: a report could not be written (or signed), or its target is
refused; 4: the PDF is not signed; 5: the signature is not valid; 6: bytes were added
after signing; 7: the text report is missing or not the one printed in the PDF; 8: the
library given has no record of the report; 9: the library given cannot be opened or
written; 10: a signature this site does not trust, or one the program did not issue;
11: signatures out of the order of the signing sequence, or one signer twice;
12: a page changed after the first signature, not only a signature added.
With --sign, adds a signature with the meaning --meaning to an issued report, with a key
of one's own NSS database; the key's password is asked for at every signing.</translation>
        </message>
        <message>
            <source>Библиотека логгеров (sqlite:PATH или URI PostgreSQL): в неё записываются файл логгера и написанные отчёты, с --sign — подпись до того, как файл заменён; с --verify также проверить, что она записала отчёт.</source>
            <translation>The logger library (sqlite:PATH or a PostgreSQL URI): the logger file and the reports written are recorded there, with --sign the signature before the file is replaced; with --verify, also check that it recorded the report.</translation>
        </message>
        <message>
            <source>%1: библиотека %2 не записала выдачу этого отчёта</source>
            <translation>%1: the library %2 never recorded this report as issued</translation>
        </message>
        <message>
            <source>%1: добавленная подпись не читается</source>
            <translation>%1: the signature just added cannot be read back</translation>
        </message>
    </context>
    <context>
        <name>ReportsPage</name>
        <message>
            <source>Заводской номер:</source>
            <translation>Serial number:</translation>
        </message>
        <message>
            <source>НАЙТИ</source>
            <translation>SEARCH</translation>
        </message>
        <message>
            <source>№</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Прибор</source>
            <translation>Logger</translation>
        </message>
        <message>
            <source>Выдан</source>
            <translation>Issued</translation>
        </message>
        <message>
            <source>Файл</source>
            <translation>File</translation>
        </message>
        <message>
            <source>Подписи</source>
            <translation>Signatures</translation>
        </message>
        <message>
            <source>Ожидает подписи</source>
            <translation>Waits for</translation>
        </message>
        <message>
            <source>Чтение библиотеки…</source>
            <translation>Reading the library…</translation>
        </message>
        <message>
            <source>Библиотека недоступна: %1</source>
            <translation>The library is not available: %1</translation>
        </message>
        <message>
            <source>Отчётов, выданных с записью в библиотеку, нет.</source>
            <translation>No report was issued with a record in the library yet.</translation>
        </message>
        <message>
            <source>не подписан</source>
            <translation>not signed</translation>
        </message>
        <message>
            <source>все подписи</source>
            <translation>all signed</translation>
        </message>
        <message>
            <source>ПОДПИСАТЬ</source>
            <translation>SIGN</translation>
        </message>
        <message>
            <source>Выберите отчёт, который ожидает подписи</source>
            <translation>Choose a report that waits for a signature</translation>
        </message>
        <message>
            <source>Подпись отчёта…</source>
            <translation>Signing the report…</translation>
        </message>
    </context>
    <context>
        <name>SeriesDialog</name>
        <message>
            <source>Настройка серии</source>
            <translation>Configuring a series</translation>
        </message>
        <message>
            <source>ВЫБРАТЬ ШАБЛОН</source>
            <translation>CHOOSE TEMPLATE</translation>
        </message>
        <message>
            <source>НАЧАТЬ СЕРИЮ</source>
            <translation>START THE SERIES</translation>
        </message>
        <message>
            <source>ЗАВЕРШИТЬ СЕРИЮ</source>
            <translation>FINISH THE SERIES</translation>
        </message>
        <message>
            <source>СОХРАНИТЬ CSV</source>
            <translation>SAVE CSV</translation>
        </message>
        <message>
            <source>СОХРАНИТЬ ЖУРНАЛ PDF</source>
            <translation>SAVE PDF RECORD</translation>
        </message>
        <message>
            <source>ЗАКРЫТЬ</source>
            <translation>CLOSE</translation>
        </message>
        <message>
            <source>№</source>
            <translation>No.</translation>
        </message>
        <message>
            <source>Заводской номер</source>
            <translation>Serial number</translation>
        </message>
        <message>
            <source>Модель</source>
            <translation>Model</translation>
        </message>
        <message>
            <source>Результат</source>
            <translation>Result</translation>
        </message>
        <message>
            <source>Причина</source>
            <translation>Reason</translation>
        </message>
        <message>
            <source>Время</source>
            <translation>Time</translation>
        </message>
        <message>
            <source>Секунд</source>
            <translation>Seconds</translation>
        </message>
        <message>
            <source>Открыть файл шаблона</source>
            <translation>Open template file</translation>
        </message>
        <message>
            <source>Файл шаблона (*.tpl)</source>
            <translation>Template file (*.tpl)</translation>
        </message>
        <message>
            <source>Настройки: значения редактора (%1)</source>
            <translation>Settings: the editor's values (%1)</translation>
        </message>
        <message>
            <source>Настройки: шаблон %1 (%2)</source>
            <translation>Settings: template %1 (%2)</translation>
        </message>
        <message>
            <source>Серию не начать:
%1</source>
            <translation>The series cannot start:
%1</translation>
        </message>
        <message>
            <source>Нажмите «НАЧАТЬ СЕРИЮ» и подносите логгеры по одному</source>
            <translation>Press "START THE SERIES" and present the loggers one at a time</translation>
        </message>
        <message>
            <source>Поднесите следующий логгер к считывателю или подключите его по USB</source>
            <translation>Hold the next logger to the reader or plug it in over USB</translation>
        </message>
        <message>
            <source>Логгер настраивается: не убирайте его</source>
            <translation>Configuring the logger: do not take it away</translation>
        </message>
        <message>
            <source>%1: %2. Уберите его.</source>
            <translation>%1: %2. Take it away.</translation>
        </message>
        <message>
            <source>Серия завершится, когда логгер в работе будет настроен</source>
            <translation>The series ends once the logger in hand is finished</translation>
        </message>
        <message>
            <source>Серия завершена. Настроено: %1, отказов: %2, сбоев: %3</source>
            <translation>Series finished. Configured: %1, refused: %2, failed: %3</translation>
        </message>
        <message>
            <source>Файл для журнала настройки</source>
            <translation>File for the configuration record</translation>
        </message>
        <message>
            <source>Файл для списка логгеров</source>
            <translation>File for the list of loggers</translation>
        </message>
        <message>
            <source>Документ PDF (*.pdf)</source>
            <translation>PDF document (*.pdf)</translation>
        </message>
        <message>
            <source>Таблица CSV (*.csv)</source>
            <translation>CSV table (*.csv)</translation>
        </message>
        <message>
            <source>Файл не записан: %1</source>
            <translation>File not written: %1</translation>
        </message>
        <message>
            <source>Сохранено в файл %1</source>
            <translation>Saved to the file %1</translation>
        </message>
        <message>
            <source>Файл не записан: журнал библиотеки не принял запись об экспорте: %1</source>
            <translation>File not written: the library's trail did not take the export's row: %1</translation>
        </message>
        <message>
            <source>Файл %1 не записан: %2</source>
            <translation>File %1 not written: %2</translation>
        </message>
    </context>
    <context>
        <name>SeriesLine</name>
        <message>
            <source>настроен</source>
            <translation>configured</translation>
        </message>
        <message>
            <source>отказ</source>
            <translation>refused</translation>
        </message>
        <message>
            <source>сбой</source>
            <translation>failed</translation>
        </message>
    </context>
    <context>
        <name>SettingsForm</name>
        <message>
            <source>ОБЩИЕ</source>
            <translation>GENERAL</translation>
        </message>
        <message>
            <source>СИГНАЛИЗАТОР</source>
            <translation>ALARM</translation>
        </message>
        <message>
            <source>ТЕМП.ПРОФИЛЬ</source>
            <translation>TEMPERATURE PROFILE</translation>
        </message>
        <message>
            <source>ПАЦИЕНТ</source>
            <translation>PATIENT</translation>
        </message>
        <message>
            <source>ЗАВОДСКИЕ</source>
            <translation>FACTORY</translation>
        </message>
        <message>
            <source>Старт по кнопке</source>
            <translation>Start by button</translation>
        </message>
        <message>
            <source>Старт по времени</source>
            <translation>Start by time</translation>
        </message>
        <message>
            <source>Количество строк на одну страницу</source>
            <translation>Number of lines per page</translation>
        </message>
        <message>
            <source>Часовой пояс</source>
            <translation>Timezone</translation>
        </message>
        <message>
            <source>Режим записи</source>
            <translation>Recording mode</translation>
        </message>
        <message>
            <source>Фамилия, имя, отчество</source>
            <translation>Full Name</translation>
        </message>
        <message>
            <source>Пол</source>
            <translation>Sex</translation>
        </message>
        <message>
            <source>Возраст</source>
            <translation>Age</translation>
        </message>
        <message>
            <source>Группа крови</source>
            <translation>Blood type</translation>
        </message>
        <message>
            <source>Резус-фактор крови</source>
            <translation>Rh factor of blood</translation>
        </message>
        <message>
            <source>Непереносимость</source>
            <translation>Intolerance</translation>
        </message>
        <message>
            <source>Дата и время поступления</source>
            <translation>Date and time of admission</translation>
        </message>
        <message>
            <source>Диагноз</source>
            <translation>Diagnosis</translation>
        </message>
        <message>
            <source>Верхний порог сигнализации (%1..%2 °C)</source>
            <translation>Upper alarm threshold (%1..%2 °C)</translation>
        </message>
        <message>
            <source>Нижний порог сигнализации (%1..%2 °C)</source>
            <translation>Lower alarm threshold (%1..%2 °C)</translation>
        </message>
        <message>
            <source>Длительность до нарушения (1..%1мин, 0-выкл)</source>
            <translation>Duration before violation (1..%1min, 0-off)</translation>
        </message>
        <message>
            <source>Наименование организации (от 1 до %1 символов)</source>
            <translation>Organization name (from 1 to %1 characters)</translation>
        </message>
        <message>
            <source>Наименование продукции (от 1 до %1 символов)</source>
            <translation>Product name (from 1 to %1 characters)</translation>
        </message>
        <message>
            <source>ФИО ответственного (от 1 до %1 символов)</source>
            <translation>Name of the responsible person (from 1 to %1 characters)</translation>
        </message>
        <message>
            <source>Период измерения (%1..%2мин)</source>
            <translation>Measurement period (%1..%2min)</translation>
        </message>
        <message>
            <source>Время задержки старта (%1..%2мин)</source>
            <translation>Start delay time (%1..%2min)</translation>
        </message>
    </context>
    <context>
        <name>SettingsSeries</name>
        <message>
            <source>файл накопителя не читается</source>
            <translation>the volume's file cannot be read</translation>
        </message>
        <message>
            <source>состояние не читается: %1</source>
            <translation>state cannot be read: %1</translation>
        </message>
        <message>
            <source>уже настроен в этой серии</source>
            <translation>already configured in this series</translation>
        </message>
        <message>
            <source>в сервисном режиме</source>
            <translation>in service mode</translation>
        </message>
        <message>
            <source>уже настроен: настройки записываются однократно</source>
            <translation>already configured: settings are written once</translation>
        </message>
        <message>
            <source>SETTINGS.TXT не записан</source>
            <translation>SETTINGS.TXT not written</translation>
        </message>
        <message>
            <source>настройки не записаны: %1</source>
            <translation>settings not written: %1</translation>
        </message>
        <message>
            <source>настройки не прочитаны после перезапуска</source>
            <translation>settings not read after the restart</translation>
        </message>
        <message>
            <source>настройки не прочитаны после перезапуска: %1</source>
            <translation>settings not read after the restart: %1</translation>
        </message>
        <message>
            <source>после перезапуска прибор хранит другое: %1</source>
            <translation>after its restart the logger holds other values: %1</translation>
        </message>
        <message>
            <source>часы прибора не установлены: %1</source>
            <translation>the logger's clock was not set: %1</translation>
        </message>
        <message>
            <source>SETTINGS.TXT на накопителе не совпадает с записанным</source>
            <translation>SETTINGS.TXT on the volume differs from what was written</translation>
        </message>
    </context>
    <context>
        <name>SignDialog</name>
        <message>
            <source>единственный сертификат с ключом</source>
            <translation>the only certificate with a key</translation>
        </message>
        <message>
            <source>ПОДПИСАТЬ</source>
            <translation>SIGN</translation>
        </message>
        <message>
            <source>ОТМЕНА</source>
            <translation>CANCEL</translation>
        </message>
        <message>
            <source>Подпись:</source>
            <translation>Signature:</translation>
        </message>
        <message>
            <source>Сертификат:</source>
            <translation>Certificate:</translation>
        </message>
        <message>
            <source>Пароль ключа:</source>
            <translation>Key password:</translation>
        </message>
        <message>
            <source>Подпись</source>
            <translation>Signature</translation>
        </message>
        <message>
            <source>Документ:</source>
            <translation>Document:</translation>
        </message>
    </context>
    <context>
        <name>SigningProgram</name>
        <message>
            <source>программа %1 не найдена</source>
            <translation>the program %1 is not found</translation>
        </message>
    </context>
    <context>
        <name>TGetArc</name>
        <message>
            <source>ПРЕРВАТЬ ЗАГРУЗКУ</source>
            <translation>INTERRUPT DOWNLOAD</translation>
        </message>
        <message>
            <source>Загрузите данные</source>
            <translation>Download data</translation>
        </message>
        <message>
            <source>ПРОДОЛЖИТЬ ЗАГРУЗКУ</source>
            <translation>CONTINUE DOWNLOAD</translation>
        </message>
        <message>
            <source>ЗАГРУЗКА ДАННЫХ</source>
            <translation>DOWNLOADING DATA</translation>
        </message>
        <message>
            <source>Остановите загрузку архива/статистики и повторите операцию</source>
            <translation>Stop downloading archive/statistics and retry the operation</translation>
        </message>
        <message>
            <source>Данные получены</source>
            <translation>Data received</translation>
        </message>
        <message>
            <source>Прибор занят. Отключите USB-интерфейс и подключите заново NFC.</source>
            <translation>The device is busy. Disconnect the USB interface and reconnect NFC.</translation>
        </message>
    </context>
    <context>
        <name>TGetDataWidgets</name>
        <message>
            <source>СТАТИСТИКА</source>
            <translation>STATISTICS</translation>
        </message>
        <message>
            <source>АРХИВ</source>
            <translation>ARCHIVE</translation>
        </message>
        <message>
            <source>ОТЧЁТ</source>
            <translation>REPORT</translation>
        </message>
        <message>
            <source>СФОРМИРОВАТЬ ОТЧЁТ</source>
            <translation>GET A REPORT</translation>
        </message>
        <message>
            <source>ПРИКРЕПИТЕ К ОТЧЁТУ ТОЛЬКО НУЖНЫЕ ВАМ ЗНАЧЕНИЯ</source>
            <translation>ATTACH ONLY THE VALUES YOU NEED TO THE REPORT</translation>
        </message>
        <message>
            <source>ПРИКРЕПИТЬ СЕССИИ</source>
            <translation>ATTACH SESSIONS</translation>
        </message>
        <message>
            <source>ЗНАЧЕНИЯ ПОРОГОВ</source>
            <translation>THRESHOLD VALUES</translation>
        </message>
        <message>
            <source>ВЕРХНИЙ ПОРОГ, °C</source>
            <translation>HIGH THRESHOLD, °C</translation>
        </message>
        <message>
            <source>НИЖНИЙ ПОРОГ, °C</source>
            <translation>LOWER THRESHOLD, °C</translation>
        </message>
        <message>
            <source>СТАТИСТИКА, ГРАФИК, ЗНАЧЕНИЯ</source>
            <translation>STATISTICS, CHART, VALUES</translation>
        </message>
        <message>
            <source>СТАТИСТИКА, ГРАФИК, ЗНАЧЕНИЯ С НАРУШЕНИЯМИ</source>
            <translation>STATISTICS, CHART, VALUES WITH VIOLATIONS</translation>
        </message>
        <message>
            <source>СТАТИСТИКА, ГРАФИК</source>
            <translation>STATISTICS, CHART</translation>
        </message>
        <message>
            <source>СЕССИЯ</source>
            <translation>SESSION</translation>
        </message>
        <message>
            <source>Не отображены сессии: </source>
            <translation>Sessions not displayed: </translation>
        </message>
        <message>
            <source>Отображены только значения с нарушением</source>
            <translation>Only values with violations are shown</translation>
        </message>
        <message>
            <source>(верхний порог: %1, нижний порог: %2)</source>
            <translation>(upper threshold: %1, lower threshold: %2)</translation>
        </message>
        <message>
            <source>ОТЧЁТ
Время прибора: %1</source>
            <translation>REPORT
Device time: %1</translation>
        </message>
        <message>
            <source>не установлено</source>
            <translation>not setted</translation>
        </message>
        <message>
            <source>
Часовой пояс: UTC%1%2:%3</source>
            <translation>
Timezone: UTC%1%2:%3</translation>
        </message>
        <message>
            <source>
Организация: </source>
            <translation>
Company: </translation>
        </message>
        <message>
            <source>
Продукция: </source>
            <translation>
Name of product </translation>
        </message>
        <message>
            <source>
ФИО: </source>
            <translation>
FULL NAME: </translation>
        </message>
        <message>
            <source>
Нарушения: ДА</source>
            <translation>
Violations: Yes</translation>
        </message>
        <message>
            <source>
Нарушения: Нет</source>
            <translation>
Violations: No</translation>
        </message>
        <message>
            <source>

ТЕРМОРЕГИСТРАТОР %1
Версия ПО: %2.%3
Заводской номер: %4
</source>
            <translation>

DATALOGGER %1
Firmware version: %2.%3
Serial number: %4
</translation>
        </message>
        <message>
            <source>
НАСТРОЙКИ
Период измерений: %1мин.
Время задержки старта: %2мин.</source>
            <translation>
SETTINGS
Measurement period: %1min.
Start delay time: %2min.</translation>
        </message>
        <message>
            <source>
Старт: </source>
            <translation>
Start: </translation>
        </message>
        <message>
            <source>по кнопке</source>
            <translation>by button</translation>
        </message>
        <message>
            <source>по времени</source>
            <translation>by time</translation>
        </message>
        <message>
            <source>
Время старта: %1</source>
            <translation>
Start time: %1</translation>
        </message>
        <message>
            <source>
Верхний порог сигнализации: %1°C</source>
            <translation>
High alarm threshold: %1°C</translation>
        </message>
        <message>
            <source>
Длительность до нарушения: %1 мин.</source>
            <translation>
Duration before violation: %1 min.</translation>
        </message>
        <message>
            <source>
Нижний порог сигнализации: %1°C</source>
            <translation>
Lower alarm threshold: %1°C</translation>
        </message>
        <message>
            <source>
Режим записи: </source>
            <translation>
Recording mode: </translation>
        </message>
        <message>
            <source>

ТЕМПЕРАТУРНЫЙ ПРОФИЛЬ, °C
№  Нижний  Верхн.  Наруш.  Длит.
   порог   порог    Тип    мин.
</source>
            <translation>

TEMPERATURE PROFILE, ° C
No. Lower Upper Violation. Duration
    threshold threshold Type min.
</translation>
        </message>
        <message>
            <source>разово  </source>
            <translation>once  </translation>
        </message>
        <message>
            <source>суммарно</source>
            <translation>summary</translation>
        </message>
        <message>
            <source>
РЕЗУЛЬТАТЫ
Записано: %1 сессий, %2 значений всего, 
%3 значений отображено (%4 страниц)
</source>
            <translation>
RESULTS
Recorded: %1 sessions, %2 values in total,
%3 values displayed (%4 pages)
</translation>
        </message>
        <message>
            <source>Ошибка при записи файла '%1': %2</source>
            <translation>Error writing file '%1': %2</translation>
        </message>
        <message>
            <source>Файл для сохранения отчёта</source>
            <translation>File to save the report</translation>
        </message>
        <message>
            <source>Текстовый файл (*.txt)</source>
            <translation>Text file (*.txt)</translation>
        </message>
        <message>
            <source>Файл '%1' уже существует. Заменить его?</source>
            <translation>The file '%1' already exists. Replace it?</translation>
        </message>
        <message>
            <source>Открыть файлы отчёта после создания?</source>
            <translation>Open report files after creation?</translation>
        </message>
        <message>
            <source>Отчёт не создан: %1</source>
            <translation>The report was not made: %1</translation>
        </message>
        <message>
            <source>Не удалось открыть файлы отчёта. Они сохранены в папке %1</source>
            <translation>The report files could not be opened. They are saved in the folder %1</translation>
        </message>
        <message>
            <source>СОХРАНИТЬ ДАННЫЕ</source>
            <translation>SAVE DATA</translation>
        </message>
        <message>
            <source>Файл для сохранения данных прибора</source>
            <translation>File to save the logger data to</translation>
        </message>
        <message>
            <source>Данные прибора (*.BIN *.bin)</source>
            <translation>Logger data (*.BIN *.bin)</translation>
        </message>
        <message>
            <source>Данные прибора сохранены в файл '%1'. Откройте его, перетащив в окно программы.</source>
            <translation>The logger data are saved in the file '%1'. To open it, drop it on the program window.</translation>
        </message>
        <message>
            <source>Не показано блоков архива: %1 (ошибка контрольной суммы), %2 (значений больше, чем вмещает блок)</source>
            <translation>Archive blocks left out: %1 (checksum error), %2 (more values than a block holds)</translation>
        </message>
        <message>
            <source>Отчёт нельзя подписать: %1</source>
            <translation>The report cannot be signed: %1</translation>
        </message>
        <message>
            <source>Отчёт не подписан</source>
            <translation>The report is not signed</translation>
        </message>
        <message>
            <source>Отчёт подписан: %1</source>
            <translation>The report is signed: %1</translation>
        </message>
        <message>
            <source>Файл не сохранён: %1</source>
            <translation>The file was not saved: %1</translation>
        </message>
        <message>
            <source>Не удалось сохранить файл '%1': %2. Прежний файл, если он был, не изменён.</source>
            <translation>The file '%1' could not be saved: %2. The earlier file, if there was one, is unchanged.</translation>
        </message>
        <message>
            <source>ОТМЕНИТЬ</source>
            <translation>CANCEL</translation>
        </message>
    </context>
    <context>
        <name>TMakePdf</name>
        <message>
            <source>Сессия №%1
%2</source>
            <translation>Session No%1
%2</translation>
        </message>
        <message>
            <source>ошибка библиотеки PDF 0x%1 (%2)</source>
            <translation>PDF library error 0x%1 (%2)</translation>
        </message>
        <message>
            <source>Не удалось создать документ PDF: недостаточно памяти</source>
            <translation>Could not create the PDF document: out of memory</translation>
        </message>
        <message>
            <source>Не удалось создать документ PDF: %1</source>
            <translation>Could not create the PDF document: %1</translation>
        </message>
        <message>
            <source>Не удалось защитить отчёт PDF: %1</source>
            <translation>Could not protect the PDF report: %1</translation>
        </message>
        <message>
            <source>Не удалось подготовить шрифт отчёта во временном файле</source>
            <translation>Could not prepare the report font in a temporary file</translation>
        </message>
        <message>
            <source>Не удалось загрузить шрифт отчёта: %1</source>
            <translation>Could not load the report font: %1</translation>
        </message>
        <message>
            <source>Отчёт</source>
            <translation>Report</translation>
        </message>
        <message>
            <source>ПО для Tevrok-Vialto</source>
            <translation>Software Tevrok-Vialto</translation>
        </message>
        <message>
            <source>Отчёт PDF не начат</source>
            <translation>The PDF report was not started</translation>
        </message>
        <message>
            <source>Не удалось построить отчёт PDF: %1</source>
            <translation>Could not build the PDF report: %1</translation>
        </message>
        <message>
            <source>Не удалось записать отчёт PDF в файл %1: %2</source>
            <translation>Could not write the PDF report to the file %1: %2</translation>
        </message>
        <message>
            <source>Верхний порог сигнализации: %1°C</source>
            <translation>High alarm threshold: %1°C</translation>
        </message>
        <message>
            <source>Нижний порог сигнализации: %1°C</source>
            <translation>Lower alarm threshold: %1°C</translation>
        </message>
        <message>
            <source>%1_(UTC%2%3:%4)</source>
            <translation>%1_(UTC%2%3:%4)</translation>
        </message>
        <message>
            <source>ОТЧЁТ</source>
            <translation>REPORT</translation>
        </message>
        <message>
            <source>Нарушения: ДА</source>
            <translation>Violations: YES</translation>
        </message>
        <message>
            <source>Нарушения: Нет</source>
            <translation>Violations: No</translation>
        </message>
        <message>
            <source>не_установлено</source>
            <translation>not_setted</translation>
        </message>
        <message>
            <source>Время_ПК</source>
            <translation>System_time</translation>
        </message>
        <message>
            <source>Время_прибора</source>
            <translation>Device_time</translation>
        </message>
        <message>
            <source>Наименование_организации</source>
            <translation>Company</translation>
        </message>
        <message>
            <source>Наименование_продукции</source>
            <translation>Product</translation>
        </message>
        <message>
            <source>ФИО_ответственного</source>
            <translation>Responsible_person</translation>
        </message>
        <message>
            <source>неизвестно</source>
            <translation>unknown</translation>
        </message>
        <message>
            <source>%1_дней</source>
            <translation>%1_days</translation>
        </message>
        <message>
            <source>элемент_питания разряжен</source>
            <translation>battery low</translation>
        </message>
        <message>
            <source>Версия ПО</source>
            <translation>Firmware version</translation>
        </message>
        <message>
            <source>Заводской_номер</source>
            <translation>Factory_number</translation>
        </message>
        <message>
            <source>Ресурс_памяти</source>
            <translation>Memory_resource</translation>
        </message>
        <message>
            <source>Ресурс_батареи</source>
            <translation>Battery_resource</translation>
        </message>
        <message>
            <source>%1_значений %2_дней</source>
            <translation>%1_values %2_days</translation>
        </message>
        <message>
            <source>Верхний_порог_сигнализации:_%1°C Длительность_до_нарушения:_%2_мин.</source>
            <translation>High_alarm_threshold:_%1°C Duration_before_violation:_%2_min.</translation>
        </message>
        <message>
            <source>Нижний_порог_сигнализации:_%1°C Длительность_до_нарушения:_%2_мин.</source>
            <translation>Lower_threshold_alarm:_%1°C Duration_before_violation:_%2_min.</translation>
        </message>
        <message>
            <source>ТЕМПЕРАТУРНЫЙ ПРОФИЛЬ</source>
            <translation>TEMPERATURE PROFILE</translation>
        </message>
        <message>
            <source>№ диапазона</source>
            <translation>Range No.</translation>
        </message>
        <message>
            <source>Нижний порог</source>
            <translation>Lower threshold</translation>
        </message>
        <message>
            <source>Верхний порог</source>
            <translation>Upper threshold</translation>
        </message>
        <message>
            <source>Тип нарушения</source>
            <translation>Type of violation</translation>
        </message>
        <message>
            <source>Длительность до нарушения, мин.</source>
            <translation>Duration before violation, min.</translation>
        </message>
        <message>
            <source>разово</source>
            <translation>once</translation>
        </message>
        <message>
            <source>суммарно</source>
            <translation>summary</translation>
        </message>
        <message>
            <source>ТЕРМОРЕГИСТРАТОР </source>
            <translation>DATALOGGER </translation>
        </message>
        <message>
            <source>НАСТРОЙКИ</source>
            <translation>SETTINGS</translation>
        </message>
        <message>
            <source>Период измерений</source>
            <translation>Measurement period</translation>
        </message>
        <message>
            <source>Время задержки старта</source>
            <translation>Start delay time</translation>
        </message>
        <message>
            <source>Тип старта</source>
            <translation>Start type</translation>
        </message>
        <message>
            <source>%1мин.</source>
            <translation>%1min.</translation>
        </message>
        <message>
            <source>по кнопке</source>
            <translation>by button</translation>
        </message>
        <message>
            <source>по времени:
%1</source>
            <translation>by time:
%1</translation>
        </message>
        <message>
            <source>Режим записи</source>
            <translation>Recording mode</translation>
        </message>
        <message>
            <source>РЕЗУЛЬТАТЫ</source>
            <translation>RESULTS</translation>
        </message>
        <message>
            <source>Начало</source>
            <translation>Start</translation>
        </message>
        <message>
            <source>Окончание</source>
            <translation>Finish</translation>
        </message>
        <message>
            <source>Сессий</source>
            <translation>Sessions</translation>
        </message>
        <message>
            <source>Значений</source>
            <translation>Values</translation>
        </message>
        <message>
            <source>Нарушения</source>
            <translation>Violations</translation>
        </message>
        <message>
            <source>Да</source>
            <translation>Yes</translation>
        </message>
        <message>
            <source>Нет</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Верхний порог сигнализации: %1°C (вне шкалы)</source>
            <translation>High alarm threshold: %1°C (off scale)</translation>
        </message>
        <message>
            <source>Нижний порог сигнализации: %1°C (вне шкалы)</source>
            <translation>Lower alarm threshold: %1°C (off scale)</translation>
        </message>
        <message>
            <source>ошибка датчика</source>
            <translation>sensor error</translation>
        </message>
        <message>
            <source>низкий заряд</source>
            <translation>low charge</translation>
        </message>
        <message>
            <source>Диапазон %1: %2 °C</source>
            <translation>Range %1: %2 °C</translation>
        </message>
        <message>
            <source>ПОДПИСИ</source>
            <translation>SIGNATURES</translation>
        </message>
    </context>
    <context>
        <name>TManufactureSettingsWidget</name>
        <message>
            <source>Серийный номер прибора (от 1 до 999999)</source>
            <translation>Serial number of the device (from 1 to 999999)</translation>
        </message>
        <message>
            <source>Калибровка, измеренное значение в точке 0, °C</source>
            <translation>Calibration, measured value at point 0, °C</translation>
        </message>
        <message>
            <source>Калибровка, истинное значение в точке 0, °C</source>
            <translation>Calibration, true value at point 0, °C</translation>
        </message>
        <message>
            <source>Калибровка, измеренное значение в точке 1, °C</source>
            <translation>Calibration, measured value at point 1, °C</translation>
        </message>
        <message>
            <source>Калибровка, истинное значение в точке 1, °C</source>
            <translation>Calibration, true value at point 1, °C</translation>
        </message>
    </context>
    <context>
        <name>TOutputRefusal</name>
        <message>
            <source>'%1' - это папка, а не файл</source>
            <translation>'%1' is a folder, not a file</translation>
        </message>
        <message>
            <source>'%1' - это устройство, а не файл</source>
            <translation>'%1' is a device, not a file</translation>
        </message>
        <message>
            <source>'%1' - это канал (FIFO), а не файл</source>
            <translation>'%1' is a FIFO, not a file</translation>
        </message>
        <message>
            <source>'%1' - это сокет, а не файл</source>
            <translation>'%1' is a socket, not a file</translation>
        </message>
        <message>
            <source>'%1' - не обычный файл</source>
            <translation>'%1' is not a regular file</translation>
        </message>
        <message>
            <source>'%1' - это файл '%2', его нельзя перезаписать</source>
            <translation>'%1' is the file '%2', which must not be overwritten</translation>
        </message>
    </context>
    <context>
        <name>TReportDigests</name>
        <message>
            <source>нет</source>
            <translation>none</translation>
        </message>
        <message>
            <source>SHA-256 текстового отчёта: %1</source>
            <translation>SHA-256 of the text report: %1</translation>
        </message>
        <message>
            <source>SHA-256 данных прибора: %1</source>
            <translation>SHA-256 of the logger data: %1</translation>
        </message>
        <message>
            <source>Журнал библиотеки: %1</source>
            <translation>Library audit head: %1</translation>
        </message>
    </context>
    <context>
        <name>TReportSigner</name>
        <message>
            <source>библиотека PDF собрана без поддержки подписи (NSS)</source>
            <translation>the PDF library was built without signing support (NSS)</translation>
        </message>
        <message>
            <source>база ключей NSS "%1" не найдена</source>
            <translation>NSS key database "%1" not found</translation>
        </message>
        <message>
            <source>программа уже подписывает ключами базы "%1"; перезапустите её, чтобы перейти на "%2"</source>
            <translation>the program already signs with the keys of database "%1"; restart it to use "%2"</translation>
        </message>
        <message>
            <source>файл пароля ключа "%1" не читается: %2</source>
            <translation>the key password file "%1" cannot be read: %2</translation>
        </message>
        <message>
            <source>неверный пароль базы ключей NSS "%1"</source>
            <translation>wrong password for NSS key database "%1"</translation>
        </message>
        <message>
            <source>срок действия сертификата "%1" истёк %2</source>
            <translation>certificate "%1" expired on %2</translation>
        </message>
        <message>
            <source>сертификат "%1" действует только с %2</source>
            <translation>certificate "%1" is valid only from %2</translation>
        </message>
        <message>
            <source>в базе ключей NSS "%1" нет сертификата с ключом "%2"</source>
            <translation>NSS key database "%1" holds no certificate with a key named "%2"</translation>
        </message>
        <message>
            <source>подпись не создана</source>
            <translation>the signature could not be made</translation>
        </message>
        <message>
            <source>база ключей NSS "%1" защищена паролем, а файл пароля (password_file) не указан</source>
            <translation>the NSS key database "%1" is protected by a password, but no password file (password_file) is given</translation>
        </message>
        <message>
            <source>это не отчёт в PDF</source>
            <translation>this is no PDF report</translation>
        </message>
        <message>
            <source>в отчёте нет страницы подписей</source>
            <translation>the report has no signatures page</translation>
        </message>
        <message>
            <source>в базе ключей NSS "%1" нет сертификата с ключом</source>
            <translation>the NSS key database "%1" holds no certificate with a key</translation>
        </message>
        <message>
            <source>в базе ключей NSS "%1" несколько сертификатов с ключом (%2): назовите один</source>
            <translation>the NSS key database "%1" holds several certificates with a key (%2): name one</translation>
        </message>
    </context>
    <context>
        <name>TSettings</name>
        <message>
            <source>ЧТЕНИЕ ДАННЫХ ...</source>
            <translation>READING DATA ...</translation>
        </message>
        <message>
            <source>Ошибка чтения настроек:
</source>
            <translation>Settings read error:
</translation>
        </message>
        <message>
            <source>СЧИТАТЬ НАСТРОЙКИ</source>
            <translation>READ SETTINGS</translation>
        </message>
        <message>
            <source>СОХРАНИТЬ НАСТРОЙКИ</source>
            <translation>SAVE SETTINGS</translation>
        </message>
        <message>
            <source>В РЕЖИМ ХРАНЕНИЯ</source>
            <translation>TURN OFF</translation>
        </message>
        <message>
            <source>ВЫБРАТЬ ШАБЛОН</source>
            <translation>CHOOSE TEMPLATE</translation>
        </message>
        <message>
            <source>СОХРАНИТЬ ШАБЛОН</source>
            <translation>SAVE TEMPLATE</translation>
        </message>
        <message>
            <source>Остановите загрузку архива и повторите операцию</source>
            <translation>Stop downloading the archive and retry the operation</translation>
        </message>
        <message>
            <source>Остановите загрузку архива/статистики и повторите операцию</source>
            <translation>Stop downloading archive/statistics and retry the operation</translation>
        </message>
        <message>
            <source>Модель прибора не поддерживается</source>
            <translation>The device model is not supported</translation>
        </message>
        <message>
            <source>Ошибка сихронизации времени, попробуйте ещё раз:
</source>
            <translation>Time sync error, try again:
</translation>
        </message>
        <message>
            <source>Метка уже конфигурирована.
Операция выполняется однократно.</source>
            <translation>The label has already been configured.
The operation is performed once.</translation>
        </message>
        <message>
            <source>ЗАПИСЬ ДАННЫХ ...</source>
            <translation>RECORDING DATA ...</translation>
        </message>
        <message>
            <source>Ошибка записи настроек:
</source>
            <translation>Settings write error:
</translation>
        </message>
        <message>
            <source>Настройки успешно записаны
</source>
            <translation>Settings written successfully
</translation>
        </message>
        <message>
            <source>ПЕРЕЗАПУСК МЕТКИ ...</source>
            <translation>RESTARTING A TAG ...</translation>
        </message>
        <message>
            <source>Ошибка</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>Ошибка при открытии файла '%1'</source>
            <translation>Error opening file '%1'</translation>
        </message>
        <message>
            <source>Файла настроек '%1' сохранён.
Чтобы применить настройки, необходимо отключить прибор от ПК.</source>
            <translation>The configuration file '%1' has been saved.
To apply the settings, you must disconnect the device from the PC.</translation>
        </message>
        <message>
            <source>Сохранить файл шаблона</source>
            <translation>Save template file</translation>
        </message>
        <message>
            <source>Файл шаблона (*.tpl)</source>
            <translation>Template file (*.tpl)</translation>
        </message>
        <message>
            <source>Открыть файл шаблона</source>
            <translation>Open template file</translation>
        </message>
        <message>
            <source>Ошибка чтения файла</source>
            <translation>File read error</translation>
        </message>
        <message>
            <source>Файл '%1' не является файлом шаблона</source>
            <translation>The file '%1' is not a template file</translation>
        </message>
        <message>
            <source>Ошибка записи в файл: %1</source>
            <translation>Error writing the file: %1</translation>
        </message>
        <message>
            <source>НАСТРОИТЬ СЕРИЮ</source>
            <translation>CONFIGURE A SERIES</translation>
        </message>
    </context>
    <context>
        <name>TSigningSequence</name>
        <message>
            <source>неверная запись последовательности подписей "%1" (нужно ключ:Текст:Text)</source>
            <translation>a wrong entry of the signing sequence "%1" (it must be key:Текст:Text)</translation>
        </message>
        <message>
            <source>в последовательности подписей больше %1 записей</source>
            <translation>the signing sequence has more than %1 entries</translation>
        </message>
        <message>
            <source>подписи "%1" нет в последовательности подписей</source>
            <translation>there is no signature "%1" in the signing sequence</translation>
        </message>
        <message>
            <source>на отчёте есть подпись вне последовательности подписей</source>
            <translation>the report carries a signature outside the signing sequence</translation>
        </message>
        <message>
            <source>отчёт уже подписан как "%1"</source>
            <translation>the report is already signed as "%1"</translation>
        </message>
        <message>
            <source>подпись "%1" может следовать только за подписью "%2"</source>
            <translation>the signature "%1" can only follow the signature "%2"</translation>
        </message>
        <message>
            <source>этот сертификат уже подписал отчёт; вторую подпись ставит другой человек</source>
            <translation>this certificate has signed the report already; another person gives the next signature</translation>
        </message>
    </context>
    <context>
        <name>TStatViewTree</name>
        <message>
            <source> (идёт запись)</source>
            <translation> (recording in progress)</translation>
        </message>
        <message>
            <source> (сессия не закрыта)</source>
            <translation> (session not closed)</translation>
        </message>
        <message>
            <source>СЕССИЯ</source>
            <translation>SESSION</translation>
        </message>
        <message>
            <source>Начало</source>
            <translation>Start</translation>
        </message>
        <message>
            <source>Окончание</source>
            <translation>Finish</translation>
        </message>
        <message>
            <source>Значений</source>
            <translation>Values</translation>
        </message>
        <message>
            <source>Tмин</source>
            <translation>Tmin</translation>
        </message>
        <message>
            <source>Tмакс</source>
            <translation>Tmax</translation>
        </message>
        <message>
            <source>Tсред</source>
            <translation>Tavg</translation>
        </message>
        <message>
            <source>СКТ</source>
            <translation>Mkt</translation>
        </message>
        <message>
            <source>Нарушения</source>
            <translation>Violations</translation>
        </message>
        <message>
            <source>Да</source>
            <translation>Yes</translation>
        </message>
        <message>
            <source>Нет</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Нарушений</source>
            <translation>Violations</translation>
        </message>
        <message>
            <source>
ДАННЫЕ ПО СЕССИЯМ
Cес.      Начало          Окончание       Наруш.
</source>
            <translation>
SESSION DATA
Sess.      Start          End      Violat.
</translation>
        </message>
        <message>
            <source>
СТАТИСТИКА ПО СЕССИЯМ, °C
Сес. Tмин   Tмакс  Tсред  СКТ
</source>
            <translation>
SESSION STATISTICS, °C
Sess. T_MIN T_MAX T_AVG MKT
</translation>
        </message>
        <message>
            <source>
СТАТИСТИКА ПО НАРУШЕНИЯМ
Дата время       Cес. Профиль Длит.,мин.
</source>
            <translation>
VIOLATION STATISTICS
Date Time       Ses. Profile Duration, min.
</translation>
        </message>
        <message>
            <source>СТАТИСТИКА ПО СЕССИЯМ</source>
            <translation>SESSION STATISTICS</translation>
        </message>
        <message>
            <source>№ сессии</source>
            <translation>Session No</translation>
        </message>
        <message>
            <source>Tмин,°C</source>
            <translation>Tmin,°C</translation>
        </message>
        <message>
            <source>Tмакс,°C</source>
            <translation>Tmax,°C</translation>
        </message>
        <message>
            <source>Tсред,°C</source>
            <translation>Tavg,°C</translation>
        </message>
        <message>
            <source>СКТ,°C</source>
            <translation>Mkt,°C</translation>
        </message>
        <message>
            <source>СТАТИСТИКА ПО НАРУШЕНИЯМ</source>
            <translation>VIOLATION STATISTICS</translation>
        </message>
        <message>
            <source>Дата время</source>
            <translation>Date time</translation>
        </message>
        <message>
            <source>№ диапазона</source>
            <translation>Range No</translation>
        </message>
        <message>
            <source>Длительность.,мин.</source>
            <translation>Duration, min.</translation>
        </message>
    </context>
    <context>
        <name>TStatViewTree_ItemDelegate</name>
        <message>
            <source>ПОЛУЧИТЬ ЧАСТЬ АРХИВА</source>
            <translation>GET PART OF ARCHIVE</translation>
        </message>
    </context>
    <context>
        <name>TViolationsProfileTree</name>
        <message>
            <source>ДИАПАЗОН №%1</source>
            <translation>RANGE No%1</translation>
        </message>
        <message>
            <source>мин</source>
            <translation>min</translation>
        </message>
        <message>
            <source>Суммарно</source>
            <translation>Summary</translation>
        </message>
        <message>
            <source>Разово</source>
            <translation>Once</translation>
        </message>
        <message>
            <source>Ниже порога</source>
            <translation>Below the threshold</translation>
        </message>
        <message>
            <source>Выше порога</source>
            <translation>Above the threshold</translation>
        </message>
        <message>
            <source>Выключен</source>
            <translation>Switched off</translation>
        </message>
        <message>
            <source>Включен</source>
            <translation>Switched on</translation>
        </message>
        <message>
            <source>Диапазон</source>
            <translation>Range</translation>
        </message>
        <message>
            <source>Разово/Суммарно</source>
            <translation>Once/Summary</translation>
        </message>
        <message>
            <source>Выше/Ниже порога</source>
            <translation>Above/Below threshold</translation>
        </message>
        <message>
            <source>Порог</source>
            <translation>Threshold</translation>
        </message>
        <message>
            <source> (-40..+120 °C)</source>
            <translation> (-40..+120 °C)</translation>
        </message>
        <message>
            <source> (-25..+55 °C)</source>
            <translation> (-25..+55 °C)</translation>
        </message>
        <message>
            <source>Длительность до нарушения (1..3000мин, 0-выкл)</source>
            <translation>Duration before violation (min, 1..3000, 0-off)</translation>
        </message>
    </context>
    <context>
        <name>TemplateCheck</name>
        <message>
            <source>%1 = %2: вне диапазона %3..%4</source>
            <translation>%1 = %2: outside %3..%4</translation>
        </message>
        <message>
            <source>%1: от 1 до %2 символов</source>
            <translation>%1: from 1 to %2 characters</translation>
        </message>
        <message>
            <source>%1: символы, которых прибор не хранит</source>
            <translation>%1: characters the logger cannot store</translation>
        </message>
        <message>
            <source>%1 = «%2»: не число</source>
            <translation>%1 = "%2": not a number</translation>
        </message>
        <message>
            <source>%1 = «%2»: не целое число</source>
            <translation>%1 = "%2": not a whole number</translation>
        </message>
        <message>
            <source>Нет атрибута %1</source>
            <translation>Attribute %1 missing</translation>
        </message>
        <message>
            <source>Неизвестный атрибут %1</source>
            <translation>Unknown attribute %1</translation>
        </message>
        <message>
            <source>Это не файл шаблона: текст не читается как XML</source>
            <translation>Not a template file: the text is not readable XML</translation>
        </message>
        <message>
            <source>Шаблон для «%1»: серию таких приборов не настроить</source>
            <translation>Template for "%1": a series of such devices cannot be configured</translation>
        </message>
        <message>
            <source>Дата старта %1 не существует</source>
            <translation>The start date %1 does not exist</translation>
        </message>
        <message>
            <source>шаблон для %1, а прибор — %2</source>
            <translation>the template is for %1, the logger is a %2</translation>
        </message>
        <message>
            <source>модель %1</source>
            <translation>model %1</translation>
        </message>
        <message>
            <source>порог %1 °C вне диапазона прибора %2..%3 °C</source>
            <translation>threshold %1 °C outside the logger's range %2..%3 °C</translation>
        </message>
        <message>
            <source>больше 1 МиБ: это не шаблон</source>
            <translation>larger than 1 MiB: not a template</translation>
        </message>
    </context>
    <context>
        <name>ToolExit</name>
        <message>
            <source>%1; см. --help</source>
            <translation>%1; see --help</translation>
        </message>
    </context>
    <context>
        <name>VialtoDataStruct</name>
        <message>
            <source> (с функцией сигнализатора)</source>
            <translation> (with alarm function)</translation>
        </message>
        <message>
            <source> (с функцией термоиндикатора)</source>
            <translation> (with temperature indicator function)</translation>
        </message>
        <message>
            <source>KT35 NFC-ТЕРМОМЕТР$</source>
            <translation>KT35 NFC-THERMOMETER$</translation>
        </message>
    </context>
    <context>
        <name>VialtoState</name>
        <message>
            <source>ВРЕМЯ НЕ УСТАНОВЛЕНО</source>
            <translation>TIME NOT SET</translation>
        </message>
        <message>
            <source> СЕРИЙНЫЙ НОМЕР </source>
            <translation> SERIAL NUMBER </translation>
        </message>
        <message>
            <source>ВЕРСИЯ ПО %1.%2</source>
            <translation>FIRMWARE VERSION %1.%2</translation>
        </message>
        <message>
            <source>Нарушения: ДА</source>
            <translation>Violations: YES</translation>
        </message>
        <message>
            <source>Нарушений НЕТ</source>
            <translation>No violations</translation>
        </message>
        <message>
            <source>Cессий: %1</source>
            <translation>Sessions: %1</translation>
        </message>
        <message>
            <source>Ресурс архива: %1дней</source>
            <translation>Arc. life: %1days</translation>
        </message>
        <message>
            <source>Ресурс батареи: %1 дней</source>
            <translation>Battery life: %1 days</translation>
        </message>
        <message>
            <source>ЗАМЕНИТЕ БАТАРЕЮ</source>
            <translation>CHANGE BATTERY</translation>
        </message>
        <message>
            <source>ОШИБКА ДАТЧИКА</source>
            <translation>SENSOR ERROR</translation>
        </message>
        <message>
            <source>ОШИБКА ПАМЯТИ</source>
            <translation>MEMORY ERROR</translation>
        </message>
        <message>
            <source>СЕРВИСНЫЙ РЕЖИМ</source>
            <translation>SERVICE MODE</translation>
        </message>
        <message>
            <source>ВЕРНО</source>
            <translation>CORRECTLY</translation>
        </message>
        <message>
            <source>ОШИБКА</source>
            <translation>ERROR</translation>
        </message>
        <message>
            <source>НЕ НАСТРОЕН</source>
            <translation>NOT SETTED</translation>
        </message>
        <message>
            <source>ВЫКЛЮЧЕН</source>
            <translation>SWITCHED OFF</translation>
        </message>
        <message>
            <source>ОЖИДАНИЕ</source>
            <translation>DELAYED</translation>
        </message>
        <message>
            <source>ЗАПИСЬ</source>
            <translation>RECORDING</translation>
        </message>
        <message>
            <source>ПО ДЛЯ АВТОНОМНЫХ ТЕРМОРЕГИСТРАТОРОВ Tevrok-Vialto
КОНФИГУРИРОВАНИЕ И РАБОТА С ДАННЫМИ</source>
            <translation>DATALOGGER SOFTWARE Tevrok-Vialto</translation>
        </message>
    </context>
    <context>
        <name>VialtoWidgets</name>
        <message>
            <source>ПОДКЛЮЧИТЕ ТЕРМОРЕГИСТРАТОР</source>
            <translation>CONNECT THE DATALOGGER</translation>
        </message>
        <message>
            <source>ЗАГРУЗКА...</source>
            <translation>LOADING...</translation>
        </message>
        <message>
            <source>все значения</source>
            <translation>all values</translation>
        </message>
        <message>
            <source>значения с нарушениями</source>
            <translation>values with violation</translation>
        </message>
        <message>
            <source>без значений</source>
            <translation>without values</translation>
        </message>
        <message>
            <source>ТЕРМОМЕТР</source>
            <translation>THERMOMETER</translation>
        </message>
        <message>
            <source>ДАННЫЕ</source>
            <translation>DATA</translation>
        </message>
        <message>
            <source>НАСТРОЙКИ</source>
            <translation>SETTINGS</translation>
        </message>
        <message>
            <source>ТЕРМОРЕГИСТРАТОР</source>
            <translation>DATALOGGER</translation>
        </message>
    </context>
</TS>
